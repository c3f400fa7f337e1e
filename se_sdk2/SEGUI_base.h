// Base of every GUI-side object: keeps the GUI record and answers GUI opcodes with defaults.
#pragma once

#include <cstdint>

#include "se_sdk2/se_interface.h"

struct GuiIntPair {
    int32_t first;
    int32_t second;
};

class SEGUI_base;

// The temporary record handed to OnGui7.
struct GuiObjectRef {
    int32_t value;
    SEGUI_base* object;
};

class SEGUI_base {
public:
    SEGUI_base(HostCallback callback, void* host_value);
    virtual ~SEGUI_base();
    SEGUI_base(const SEGUI_base&) = delete;
    SEGUI_base& operator=(const SEGUI_base&) = delete;

    // Opcode 1 closes and destroys the object (result 1); 10 asks OnGui10; 0, 2-9, 11 and
    // 12 call their hook and return 0; every other opcode returns 0.
    virtual int32_t Dispatch(int32_t opcode, int32_t a, int32_t b, int32_t c, int32_t d);
    virtual void OnGui0(bool on);
    virtual void OnGuiClose();
    virtual void OnGui2(int32_t a, int32_t c);
    virtual void OnGui3(int32_t c, int32_t d, GuiIntPair ab);
    virtual void OnGui4(int32_t c, int32_t d, GuiIntPair ab);
    virtual void OnGui5(int32_t c, int32_t d, GuiIntPair ab);
    virtual void OnGui8(int32_t c);
    virtual void OnGui9(int32_t c);
    virtual bool OnGui10();
    virtual void OnGui11(int32_t a);
    virtual void OnGui12(int32_t a);
    virtual void OnGui6(int32_t b, int32_t a, int32_t c);
    virtual void OnGui7(GuiObjectRef* ref);

    GuiHostRecord* Record() { return &m_record; }

protected:
    HostCallback m_host_callback;  // kept, never called: the GUI side does not talk to the host
    GuiHostRecord m_record;
};
