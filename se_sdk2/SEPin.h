// One audio-side pin of a module: where its value lives, its status, and how it reports.
#pragma once

#include <cstdint>

#include "se_sdk2/se_interface.h"

class SEModule_base;

class SEPin {
public:
    SEPin() = default;
    virtual ~SEPin() = default;
    SEPin(const SEPin&) = delete;
    SEPin& operator=(const SEPin&) = delete;

    // Binds the pin. Without a module variable the pin keeps its value in m_own_value,
    // sized by data type (a DT_FSAMPLE pin asks the host for its buffer).
    void Init(SEModule_base* module, int32_t index, int32_t datatype, void* variable);

    // Sets the status, tells the module, and lets a one-time change read as static after.
    void OnStatusChange(int32_t status);

    // Reports this (output) pin's status to the host from the given sample clock on.
    void TransmitStatus(int32_t time_stamp, int32_t status);

    // The value of a DT_FSAMPLE pin at the current sample clock.
    float CurrentSample();

    void* m_variable = nullptr;
    SEModule_base* m_module = nullptr;
    int32_t m_index = 0;
    int32_t m_status = PS_STATIC;
    int32_t m_datatype = 0;
    union OwnValue {
        int16_t as_enum;
        int8_t as_byte;
        int32_t as_word;
        float* as_buffer;
    } m_own_value{};
};
