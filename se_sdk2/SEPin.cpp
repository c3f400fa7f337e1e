// Pin binding, status delivery and sample-accurate reads of streaming inputs.
#include "se_sdk2/SEPin.h"

#include "se_sdk2/SEModule_base.h"
#include "se_sdk2/se_contract.h"

// Gives a pin a home for its value, the module's variable or else m_own_value, then carries status
// both ways: OnStatusChange passes it to the module, TransmitStatus to the host. Init must run
// first, because the other methods call through m_module.
void SEPin::Init(SEModule_base* module, int32_t index, int32_t datatype, void* variable) {
    m_module = module;
    m_index = index;
    m_datatype = datatype;
    m_variable = variable;
    m_status = PS_STATIC;
    m_own_value = OwnValue{};
    if (variable != nullptr) return;
    switch (datatype) {
        case DT_ENUM:
            m_own_value.as_enum = 0;
            m_variable = &m_own_value.as_enum;
            break;
        case 4:
            m_own_value.as_byte = 0;
            m_variable = &m_own_value.as_byte;
            break;
        case DT_FSAMPLE:
            m_own_value.as_buffer = reinterpret_cast<float*>(module->CallHost(HC_GET_PIN_BUFFER, index));
            m_variable = &m_own_value.as_buffer;
            break;
        case 6:
        case 8:
            m_own_value.as_word = 0;
            m_variable = &m_own_value.as_word;
            break;
        default:
            break;
    }
}

void SEPin::OnStatusChange(int32_t status) {
    m_status = status;
    m_module->OnPinStatusChange(this);
    // Cleared only after the callback, so the module still sees PS_CHANGED_ONCE while it is
    // notified; PS_STREAMING stays set.
    if (status == PS_CHANGED_ONCE) m_status = PS_STATIC;
}

void SEPin::TransmitStatus(int32_t time_stamp, int32_t status) {
    // The clock travels by value in the pointer argument; it is not an address to dereference.
    m_module->CallHost(HC_SET_PIN_STATUS, m_index, status,
                       reinterpret_cast<void*>(static_cast<intptr_t>(time_stamp)));
}

float SEPin::CurrentSample() {
    SE_CHECK(m_datatype == DT_FSAMPLE);
    // The index is relative to the block start: start 2147483640 and now -2147483640, past the
    // wrap, give element 16.
    const int32_t start = static_cast<int32_t>(m_module->CallHost(HC_GET_BLOCK_START_CLOCK, m_index));
    const int32_t now = m_module->SampleClock();
    float* buffer = *static_cast<float**>(m_variable);
    // The block may have started before the clock wrapped.
    return buffer[SEClockDistance(start, now)];
}
