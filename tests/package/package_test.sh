#!/usr/bin/env bash
# Installs markui into a fresh prefix and builds and runs examples/host against it:
#   package_test.sh KIND SOURCE BUILD WORK CXX CC LAUNCHER BUILD_TYPE BUILD_KIND
# KIND is static or shared. BUILD is the suite's build, of kind BUILD_KIND; for the other kind
# the package's libraries are built in WORK/libs, a sub-build of SOURCE kept between runs.
set -euo pipefail
kind="$1" source="$2" build="$3" work="$4" cxx="$5" cc="$6" launcher="$7" type="$8" built="$9"
mkdir -p "$work"
prefix="$work/prefix"
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
if [ -z "$launcher" ] && command -v ccache >/dev/null; then
  launcher=ccache
fi
compilers=(-DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE="$type")
[ -n "$launcher" ] && compilers+=(-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher")

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

if [ "$kind" != "$built" ]; then
  shared=OFF
  [ "$kind" = shared ] && shared=ON
  echo "== the package's libraries, $kind"
  # Without optimisation: the test is about what installs and links, and few cores build it.
  cmake -S "$source" -B "$work/libs" -G Ninja "${compilers[@]}" -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DBUILD_SHARED_LIBS=$shared \
    -DMARKUI_BENCH=OFF -DMARKUI_FUZZ=OFF -DMARKUI_SANITIZE= >"$work/libs-configure.log" ||
    { cat "$work/libs-configure.log"; fail "the $kind sub-build does not configure"; }
  cmake --build "$work/libs" -j "$jobs" --target markui_package_libs
  build="$work/libs"
fi

echo "== cmake --install into $prefix"
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
libdir=$(cd "$prefix" && ls -d lib*/pkgconfig | head -1)
libdir="$prefix/${libdir%/pkgconfig}"

# Nothing of the tests, benchmarks or fuzzers, and nothing of the programs.
stray=$(cd "$prefix" && find . \( -path '*/tests/*' -o -path '*/bench/*' -o -path '*/fuzz/*' \
  -o -path '*/console/*' -o -path '*/app/*' -o -name '*Test*' -o -name '*test*' \) -print)
[ -z "$stray" ] || fail "the install holds files it should not: $stray"
for file in include/markui/pens/DlgMarkMgr.h include/markui/sim/frame/SimStation.h \
  share/markui/lang/en.txt share/markui/sample/config/QorCAD.cfg "${libdir#"$prefix"/}/pkgconfig/markui-sim.pc"; do
  [ -f "$prefix/$file" ] || fail "the install misses $file"
done

if [ "$kind" = shared ]; then
  soname=$(readelf -d "$libdir/libmarkui_core.so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
  [ "$soname" = libmarkui_core.so.0.1 ] || fail "libmarkui_core.so's SONAME is '$soname'"
  readelf -d "$libdir/libmarkui_pens.so" | grep -q 'NEEDED.*libmarkui_res_objects.so' ||
    fail "libmarkui_pens.so does not load the library's resources"
  ! ls "$libdir"/*.a >/dev/null 2>&1 || fail "a shared install holds static archives"
else
  [ -f "$libdir/libmarkui_core.a" ] || fail "a static install without libmarkui_core.a"
fi

echo "== pkg-config --cflags --libs markui"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
flags=$(pkg-config --cflags --libs markui)
echo "$flags"
includedir=$(pkg-config --variable=includedir markui)
[ "$(realpath "$includedir")" = "$(realpath "$prefix/include")" ] ||
  fail "pkg-config's include folder $includedir is not the prefix's"
[[ "$flags" == *"-I$includedir/markui"* && "$flags" == *"-lmarkui_markbar"* ]] ||
  fail "pkg-config gives no include folder or libraries of markui"
# A program linked by those flags alone, the host dialogs (here the simulated host's) after them.
cat >"$work/pc.cpp" <<'CPP'
#include "core/IniFile.h"
#include "platform/text/CString.h"
int main() {
    CString text(L"pkg-config");
    return text.GetLength() == 10 ? 0 : 1;
}
CPP
# shellcheck disable=SC2046
"$cxx" -std=c++20 -o "$work/pc" "$work/pc.cpp" $flags -lmarkui_sim $(pkg-config --libs libsodium) ||
  fail "a program does not build with pkg-config's flags"
LD_LIBRARY_PATH="$libdir" "$work/pc" || fail "the pkg-config program does not run"

echo "== examples/host by pkg-config --cflags --libs markui-sim alone"
sim_flags=$(pkg-config --cflags --libs markui-sim)
echo "$sim_flags"
# The simulated host between the windows, whose host dialogs it defines, and markui_host.
[[ "$sim_flags" =~ -lmarkui_markbar.*-lmarkui_status\ .*-lmarkui_sim\ -lmarkui_host ]] ||
  fail "markui-sim's link line does not put -lmarkui_sim after the windows and before markui_host"
sampledir=$(pkg-config --variable=sampledir markui-sim)
[ -f "$sampledir/config/QorCAD.cfg" ] || fail "markui-sim's sampledir $sampledir holds no sample"
# shellcheck disable=SC2086
"$cxx" -std=c++20 -o "$work/host-pc" "$source"/examples/host/*.cpp $sim_flags \
  -Wl,-rpath,"$libdir" || fail "examples/host does not build with markui-sim's flags"
rm -rf "$work/station-pc"
output=$(MARKUI_SAMPLE_DIR="$sampledir" "$work/host-pc" "$work/station-pc" 2>&1) ||
  fail "the pkg-config build of examples/host failed: $output"
grep -q "^session passed$" <<<"$output" || fail "the pkg-config host did not pass: $output"
rm -rf "$work/station-pc"

echo "== docs/host.md quotes the pen panel's docking as examples/host has it"
quoted=$(awk '/^```cpp/ { inside = 1; block = ""; next }
              /^```/ && inside { inside = 0; if (block ~ /DockPenPanel\(sim::CSimFrame/) print block; next }
              inside { block = block $0 "\n" }' "$source/docs/host.md")
actual=$(sed -n '/^std::unique_ptr<CDlgMarkMgr> DockPenPanel/,/^}/p' "$source/examples/host/HostSession.cpp")
[ -n "$actual" ] || fail "examples/host/HostSession.cpp has no DockPenPanel"
[[ "$(printf '%b' "$quoted")" == *"$actual"* ]] ||
  fail "docs/host.md does not quote DockPenPanel of examples/host/HostSession.cpp as it is"

echo "== find_package(markui) takes the same minor version only"
mkdir -p "$work/version"
cat >"$work/version/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(version_check LANGUAGES CXX)
find_package(markui 0.2 CONFIG QUIET)
if(markui_FOUND)
  message(FATAL_ERROR "a request for 0.2 took markui ${markui_VERSION}")
endif()
find_package(markui 0.1 CONFIG REQUIRED COMPONENTS sim)
foreach(target markui platform core host res status pens devdoc offline filesmark markbar sim)
  if(NOT TARGET markui::${target})
    message(FATAL_ERROR "no target markui::${target}")
  endif()
endforeach()
CMAKE
cmake -S "$work/version" -B "$work/version/build" -G Ninja "${compilers[@]}" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/version.log" 2>&1 ||
  { cat "$work/version.log"; fail "the package's version or targets are wrong"; }

echo "== examples/host against the prefix"
rm -rf "$work/host"
cmake -S "$source/examples/host" -B "$work/host" -G Ninja "${compilers[@]}" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/host-configure.log" ||
  { cat "$work/host-configure.log"; fail "examples/host does not configure"; }
cmake --build "$work/host" -j "$jobs"
rm -rf "$work/station"
output=$("$work/host/markui-example-host" "$work/station" 2>&1) || status=$?
echo "$output"
[ "${status:-0}" -eq 0 ] || fail "markui-example-host ended with status $status"
grep -q "^session passed$" <<<"$output" || fail "markui-example-host did not pass its session"
rm -rf "$work/station"
echo "package test ($kind) passed"
