// The reader/writer spin lock under ThreadSanitizer: readers and writers
// hammer plain (non-atomic) data that only the lock protects, so any gap in
// the lock's ordering shows up as a reported data race.
#include <cstdio>
#include <thread>
#include <vector>

#include "base/ReadWriteSpinLock.h"

int main() {
    ReadWriteSpinLock lock;
    std::vector<int> shared(16, 0);
    long long reads = 0;
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w) {
        threads.emplace_back([&] {
            for (int i = 0; i < 30; ++i) {
                ReadWriteSpinLock::WriteGuard guard(lock);
                for (int& v : shared) {
                    ++v;
                }
            }
        });
    }
    std::vector<long long> sums(3, 0);
    for (int r = 0; r < 3; ++r) {
        threads.emplace_back([&, r] {
            for (int i = 0; i < 30; ++i) {
                ReadWriteSpinLock::ReadGuard guard(lock);
                int first = shared[0];
                for (int v : shared) {
                    if (v != first) {
                        std::fprintf(stderr, "torn read\n");
                        std::_Exit(1);
                    }
                }
                sums[r] += first;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (long long s : sums) {
        reads += s;
    }
    if (shared[0] != 60 || lock.ReaderCount() != 0) {
        std::fprintf(stderr, "lost update: %d\n", shared[0]);
        return 1;
    }
    std::printf("ok (%lld)\n", reads);
    return 0;
}
