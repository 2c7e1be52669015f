#pragma once
// What the fuzz targets share: a failed check that the fuzzer reports, and the scratch file a
// target writes its input to when the code under test reads files by name.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace markui_fuzz {

inline void Check(bool condition) {
    if (!condition) {
        abort();
    }
}

// The process's scratch file "markui_fuzz_<stem>_<pid><extension>", in memory (/dev/shm) where
// the machine has it; removed when the process ends.
inline const std::string& ScratchPath(const char* stem, const char* extension) {
    struct Scratch {
        std::string path;
        ~Scratch() { unlink(path.c_str()); }
    };
    static const Scratch scratch{std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                 "/markui_fuzz_" + stem + "_" + std::to_string(getpid()) +
                                 extension};
    return scratch.path;
}

// Replaces the scratch file's content with the input's bytes.
inline void WriteScratch(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = fopen(path.c_str(), "wb");
    Check(file != nullptr);
    if (size > 0) {
        fwrite(data, 1, size, file);
    }
    fclose(file);
}

}  // namespace markui_fuzz
