// The GUI-side object: its record and do-nothing answers to every GUI opcode.
#include "se_sdk2/SEGUI_base.h"

namespace {

// Gets from the host's record back to the object; Dispatch is virtual, so a derived class's
// override receives the opcode first.
int32_t SE_CALL GuiDispatcherEntry(GuiHostRecord* record, int32_t opcode, int32_t a, int32_t b,
                                   int32_t c, int32_t d) {
    return static_cast<SEGUI_base*>(record->object)->Dispatch(opcode, a, b, c, d);
}

}  // namespace

SEGUI_base::SEGUI_base(HostCallback callback, void* host_value) : m_host_callback(callback), m_record{} {
    m_record.magic = SE_GUI_MAGIC;
    m_record.version = 1;
    m_record.dispatcher = &GuiDispatcherEntry;
    m_record.host_value = host_value;
    // Stored as a SEGUI_base pointer, the type GuiDispatcherEntry casts back to; the two must stay
    // the same.
    m_record.object = this;
}

SEGUI_base::~SEGUI_base() = default;

int32_t SEGUI_base::Dispatch(int32_t opcode, int32_t a, int32_t b, int32_t c, int32_t d) {
    switch (opcode) {
        // Exactly 1 means on; 2 or -1 arrives as false.
        case 0: OnGui0(a == 1); return 0;
        case 1:
            OnGuiClose();
            // The object must come from new. The record lies inside it and goes too, so nothing
            // here may touch a member afterwards.
            delete this;
            return 1;
        case 2: OnGui2(a, c); return 0;
        // With a=10, b=20, c=1, d=2 the hook gets (1, 2, {10, 20}).
        case 3: OnGui3(c, d, GuiIntPair{a, b}); return 0;
        case 4: OnGui4(c, d, GuiIntPair{a, b}); return 0;
        case 5: OnGui5(c, d, GuiIntPair{a, b}); return 0;
        // b goes before a, matching the hook's parameter order.
        case 6: OnGui6(b, a, c); return 0;
        case 7: {
            // Lives on the stack for this one call: a hook must not keep the pointer, and what it
            // writes there is dropped.
            GuiObjectRef ref{a, this};
            OnGui7(&ref);
            return 0;
        }
        case 8: OnGui8(c); return 0;
        case 9: OnGui9(c); return 0;
        case 10: return OnGui10() ? 1 : 0;
        case 11: OnGui11(a); return 0;
        case 12: OnGui12(a); return 0;
        default: return 0;
    }
}

void SEGUI_base::OnGui0(bool) {}
void SEGUI_base::OnGuiClose() {}
void SEGUI_base::OnGui2(int32_t, int32_t) {}
void SEGUI_base::OnGui3(int32_t, int32_t, GuiIntPair) {}
void SEGUI_base::OnGui4(int32_t, int32_t, GuiIntPair) {}
void SEGUI_base::OnGui5(int32_t, int32_t, GuiIntPair) {}
void SEGUI_base::OnGui8(int32_t) {}
void SEGUI_base::OnGui9(int32_t) {}
bool SEGUI_base::OnGui10() { return false; }
void SEGUI_base::OnGui11(int32_t) {}
void SEGUI_base::OnGui12(int32_t) {}
void SEGUI_base::OnGui6(int32_t, int32_t, int32_t) {}
void SEGUI_base::OnGui7(GuiObjectRef*) {}
