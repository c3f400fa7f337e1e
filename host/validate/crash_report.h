// What a check's process tells its parent when a module crashes it: the signal, the routine
// it died in (library and offset, and the symbol where the library exports one there) and
// the call the host was making into the module.
#pragma once

namespace modhost::validate {

// Installs handlers for the signals a crash raises (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP), run on an alternate stack of this thread. Each writes one report line
// ("X ", the signal's number and the place) to `report_fd`, then lets the signal end the
// process as it would have.
void ReportCrashes(int report_fd);
// The library whose routines a crash report names first: the one that holds `address`.
void NoteModuleLibrary(const void* address);
// Names a fault in [low, high) a stack overflow of a `bytes`-byte stack; null to forget it.
void NoteStackGuard(const void* low, const void* high, unsigned long bytes);

// An alternate signal stack for the calling thread, so that a crash on a thread a check
// starts is reported, a stack overflow included.
class AlternateSignalStack {
public:
    AlternateSignalStack();
    ~AlternateSignalStack();
    AlternateSignalStack(const AlternateSignalStack&) = delete;
    AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;

private:
    void* m_stack;
};

// The call into the module this thread makes while the object lives: named by a crash
// report. `what` is static text ("MD_OPEN", "the process routine", ...).
class ModuleCall {
public:
    explicit ModuleCall(const char* what);
    ~ModuleCall();
    ModuleCall(const ModuleCall&) = delete;
    ModuleCall& operator=(const ModuleCall&) = delete;

private:
    const char* m_outer;
};

}  // namespace modhost::validate
