// The crash handlers of a check's process: they name the place in plain storage and plain
// writes, since the process they run in is already broken.
#include "host/validate/crash_report.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#include <sanitizer/rtsan_interface.h>
#define MODHOST_RTSAN 1
#endif
#endif

namespace modhost::validate {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
// Room for the handler's own frames, dladdr and the unwinder.
constexpr size_t kAlternateStackBytes = 128 * 1024;
constexpr int kMaxFrames = 48;

int g_report_fd = -1;
const void* volatile g_module_base = nullptr;
const char* volatile g_guard_low = nullptr;
const char* volatile g_guard_high = nullptr;
volatile unsigned long g_guard_bytes = 0;
struct sigaction g_previous[kSignalCount];
thread_local const char* t_call = nullptr;

// A report line built without the heap.
struct Line {
    char text[1024];
    size_t used = 0;

    void Add(const char* piece) {
        for (size_t k = 0; piece[k] != '\0' && used + 1 < sizeof text; ++k) text[used++] = piece[k];
    }
    void AddHex(uintptr_t value) {
        char digits[2 * sizeof value];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 15];
            value >>= 4;
        } while (value != 0);
        Add("0x");
        while (n > 0 && used + 1 < sizeof text) text[used++] = digits[--n];
    }
    void AddUnsigned(unsigned long value) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0 && used + 1 < sizeof text) text[used++] = digits[--n];
    }
};

const void* LibraryBase(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0) return nullptr;
    return info.dli_fbase;
}

// "library.so+0x1234 (symbol)": the symbol only when the address lies inside it, since the
// nearest exported symbol below a hidden routine is some other routine.
void AddPlace(Line& line, const void* address) {
    Dl_info info{};
    ElfW(Sym)* symbol = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&symbol), RTLD_DL_SYMENT) == 0 || info.dli_fname == nullptr) {
        line.Add("address ");
        line.AddHex(reinterpret_cast<uintptr_t>(address));
        return;
    }
    const char* file = std::strrchr(info.dli_fname, '/');
    line.Add(file != nullptr ? file + 1 : info.dli_fname);
    line.Add("+");
    line.AddHex(reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_fbase));
    const uintptr_t start = reinterpret_cast<uintptr_t>(info.dli_saddr);
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    if (info.dli_sname != nullptr && symbol != nullptr && at >= start && at < start + symbol->st_size) {
        line.Add(" (");
        line.Add(info.dli_sname);
        line.Add(")");
    }
}

const void* FaultingInstruction(void* context) {
    const ucontext_t* state = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return reinterpret_cast<const void*>(state->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return reinterpret_cast<const void*>(state->uc_mcontext.gregs[REG_EIP]);
#else
    (void)state;
    return nullptr;
#endif
}

void OnCrash(int signal, siginfo_t* info, void* context) {
#ifdef MODHOST_RTSAN
    // A crash inside a process call, where the real-time sanitizer forbids the writes below:
    // its report would hide where the module died. The process ends anyway.
    __rtsan_disable();
#endif
    Line line;
    line.Add("X ");
    line.AddUnsigned(static_cast<unsigned long>(signal));
    if (t_call != nullptr) {
        line.Add(" in ");
        line.Add(t_call);
        line.Add(", ");
    }
    const void* instruction = FaultingInstruction(context);
    line.Add(t_call != nullptr ? "at " : " at ");
    AddPlace(line, instruction);
    // A fault in the C library (a memcpy, an abort) is named by the module's routine that
    // called it.
    const void* module = g_module_base;
    if (module != nullptr && LibraryBase(instruction) != module) {
        void* frames[kMaxFrames];
        const int count = backtrace(frames, kMaxFrames);
        for (int k = 0; k < count; ++k) {
            if (LibraryBase(frames[k]) != module) continue;
            line.Add(", called from ");
            // A return address: the call lies just before it.
            AddPlace(line, static_cast<const char*>(frames[k]) - 1);
            break;
        }
    }
    const char* fault = static_cast<const char*>(info->si_addr);
    if ((signal == SIGSEGV || signal == SIGBUS) && fault >= g_guard_low && fault < g_guard_high) {
        line.Add(": stack overflow, beyond its stack of ");
        line.AddUnsigned(g_guard_bytes / 1024);
        line.Add(" KiB");
    }
    line.Add("\n");
    const ssize_t ignored = write(g_report_fd, line.text, line.used);
    (void)ignored;
    // Back to the handler before (a sanitizer's, or the default action): a fault runs again
    // and ends the process as it would have; a signal sent by abort() or kill() is sent again.
    for (int k = 0; k < kSignalCount; ++k)
        if (kSignals[k] == signal) sigaction(signal, &g_previous[k], nullptr);
    if (info->si_code <= 0) raise(signal);
}

}  // namespace

void ReportCrashes(int report_fd) {
    g_report_fd = report_fd;
    // A process forked from one that reports keeps its handlers: only the line's way out
    // is new. Installed again, a handler would pass the signal on to itself.
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The unwinder loads on first use, which a crash handler must not have to do.
    void* frames[2];
    backtrace(frames, 2);
    static AlternateSignalStack* main_stack = new AlternateSignalStack;
    (void)main_stack;
    struct sigaction action {};
    action.sa_sigaction = &OnCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int k = 0; k < kSignalCount; ++k) sigaction(kSignals[k], &action, &g_previous[k]);
}

void NoteModuleLibrary(const void* address) { g_module_base = LibraryBase(address); }

void NoteStackGuard(const void* low, const void* high, unsigned long bytes) {
    g_guard_bytes = bytes;
    g_guard_low = static_cast<const char*>(low);
    g_guard_high = static_cast<const char*>(high);
}

AlternateSignalStack::AlternateSignalStack()
    : m_stack(mmap(nullptr, kAlternateStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
    if (m_stack == MAP_FAILED) {
        m_stack = nullptr;
        return;
    }
    stack_t stack{};
    stack.ss_sp = m_stack;
    stack.ss_size = kAlternateStackBytes;
    sigaltstack(&stack, nullptr);
}

AlternateSignalStack::~AlternateSignalStack() {
    if (m_stack == nullptr) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(m_stack, kAlternateStackBytes);
}

ModuleCall::ModuleCall(const char* what) : m_outer(t_call) { t_call = what; }
ModuleCall::~ModuleCall() { t_call = m_outer; }

}  // namespace modhost::validate
