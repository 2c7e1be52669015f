#pragma once
// A saver killed part-way: a child process saves over and over, and is killed with SIGKILL at a
// point of its loop the caller picks, so a test can check what a save that never ended leaves.
//
//     const bool started = markui_test::KillSaverPartWay(steps(random), [](auto started) {
//         CIniFile store(path, true);
//         for (int round = 0;; ++round) {
//             Save(store, round % 2);
//             if (round == 0) started();
//         }
//     });

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace markui_test {

// Spins for a count of steps instead of reading a clock: the kill lands at a point of the save
// loop that the count picks, without the test waiting on time.
inline void Spin(unsigned steps) {
    volatile unsigned sink = 0;
    for (unsigned i = 0; i < steps; ++i) {
        sink = sink + i;
    }
}

// Runs saveForever in a child process, which calls the function it is given once its first save
// is done and never returns; the parent waits for that, spins for steps and kills the child.
// Returns false when the child could not be started or ended before its first save.
inline bool KillSaverPartWay(unsigned steps,
                             const std::function<void(const std::function<void()>&)>& saveForever) {
    int ready[2];
    if (pipe(ready) != 0) {
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(ready[0]);
        close(ready[1]);
        return false;
    }
    if (child == 0) {
        close(ready[0]);
        bool told = false;
        saveForever([&] {
            const char started = 's';
            if (!told && write(ready[1], &started, 1) != 1) {
                _exit(3);
            }
            told = true;
        });
        _exit(0);
    }
    close(ready[1]);
    char started = 0;
    const bool underWay = read(ready[0], &started, 1) == 1;
    close(ready[0]);
    Spin(steps);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return underWay;
}

}  // namespace markui_test
