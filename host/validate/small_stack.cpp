// Check small-stack: MD_OPEN, events and process calls on a thread whose stack is as small
// as an audio thread's can be, with inaccessible memory below it, give the samples they give
// on the main thread. 512 KiB is the stack a secondary thread gets by default on the desktop
// system with the smallest default (1 MiB on another, 8 MiB on Linux): a host that leaves
// its audio threads the system's default runs the module on no more than that.
#include <pthread.h>
#include <sys/mman.h>

#include <exception>
#include <functional>
#include <stdexcept>

#include "host/validate/checks.h"
#include "host/validate/crash_report.h"

namespace modhost::validate {

namespace {

constexpr size_t kStackBytes = 512 * 1024;
// Below the stack, so that a large frame that jumps past one page still lands in it.
constexpr size_t kGuardBytes = 8 * 1024 * 1024;

struct Job {
    const std::function<void()>* work;
    std::exception_ptr failure;
    const char* guard_low;
    const char* guard_high;
};

void* RunJob(void* argument) {
    Job& job = *static_cast<Job*>(argument);
    const AlternateSignalStack signal_stack;
    NoteStackGuard(job.guard_low, job.guard_high, kStackBytes);
    try {
        (*job.work)();
    } catch (...) {
        job.failure = std::current_exception();
    }
    NoteStackGuard(nullptr, nullptr, 0);
    return nullptr;
}

// Runs `work` on a thread of its own with a stack of kStackBytes above kGuardBytes of
// inaccessible memory; what it throws is thrown here.
void OnSmallStack(const std::function<void()>& work) {
    const size_t bytes = kGuardBytes + kStackBytes;
    void* mapping = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) throw std::runtime_error("no memory for a thread's stack");
    char* stack = static_cast<char*>(mapping) + kGuardBytes;
    if (mprotect(stack, kStackBytes, PROT_READ | PROT_WRITE) != 0) {
        munmap(mapping, bytes);
        throw std::runtime_error("no memory for a thread's stack");
    }
    Job job{&work, nullptr, static_cast<const char*>(mapping), stack};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack, kStackBytes);
    pthread_t thread;
    const int started = pthread_create(&thread, &attributes, &RunJob, &job);
    pthread_attr_destroy(&attributes);
    if (started == 0) pthread_join(thread, nullptr);
    munmap(mapping, bytes);
    if (started != 0) throw std::runtime_error("no thread with a small stack could start");
    if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace

void CheckSmallStack(CheckContext& context) {
    Driver probe(context.library);
    const ModulePins& pins = probe.Pins();
    for (const std::vector<int16_t>& row : ChoiceRows(pins, 1, kMinimumRuns / 2, context.random)) {
        Scenario scenario = RandomScenario(pins, row, InputRange::Moderate, 4, 2048, context.random);
        static const int32_t kBlocks[] = {16, 64, 256, 1024, 4096};
        scenario.block_size = context.random.Pick(kBlocks);
        if (context.random.OneIn(2)) scenario.split_seed = context.random.Next();
        KeepInsideDeclaredRanges(pins, scenario, context.random);
        Driver main_thread(context.library);
        context.Announce(main_thread, scenario, "on the main thread");
        const Run expected = main_thread.Play(scenario);
        Run got;
        OnSmallStack([&] {
            Driver driver(context.library);
            context.Announce(driver, scenario, "made, opened and run on a thread with a 512 KiB stack");
            got = driver.Play(scenario);
        });
        RequireSame(pins, expected, got, 0.0, "on a thread with a 512 KiB stack");
    }
}

}  // namespace modhost::validate
