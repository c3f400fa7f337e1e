// A module library for testing the framework: its pins are chosen by the test, and it
// records everything the framework hands it so the test can read it back.
#include <cstring>

#include "se_sdk2/SEGUI_base.h"
#include "se_sdk2/SEModule_base.h"
#include "se_sdk2/se_entry.h"
#include "tests/support/probe_module/probe_protocol.h"

namespace {

// Requests arriving in OnHostRequest drive the module: a test sends pin plans, GetPinProperties
// answers from them, and the framework callbacks append what they receive to the logs in m_report.
// A report request copies those logs out, together with values read at that moment. Plans must be
// set before the host reads the descriptions, since without them even index 0 is refused. The
// live-object counters are shared by the whole library, while plans, slots and logs belong to one
// module object.
constexpr se::ModuleTexts kTexts{"Probe", "Probe_Framework_Test", "Records what the framework does"};

// Live objects of this library, so a test can tell that an object was made or destroyed.
int32_t g_live_modules = 0;
int32_t g_live_guis = 0;

class Module : public SEModule_base {
public:
    Module(HostCallback callback, void* host_value) : SEModule_base(callback, host_value) { ++g_live_modules; }
    ~Module() override { --g_live_modules; }

    bool GetPinProperties(int32_t index, SEPinProperties* p) override {
        // Logged before the range check so that refused indices show too: with 2 plans, a host
        // that reads until it is refused leaves 0, 1, 2.
        m_report.descriptions_read.Add(index);
        if (index < 0 || index >= m_layout_count) return false;
        const probe::PinPlan& layout = m_layouts[index];
        p->variable_address = layout.bind_variable ? &m_slots[index] : nullptr;
        p->direction = layout.direction;
        p->datatype = layout.datatype;
        p->name = "probe pin";
        p->flags = layout.flags;
        return true;
    }

    void OnPinStatusChange(SEPin* pin) override { m_report.statuses.Add({pin->m_index, pin->m_status}); }
    void OnReset() override { m_report.resets.Add(probe::kResetPlain); }
    void OnResetWithIndex(int32_t index) override { m_report.resets.Add(index); }
    void OnDataEvent(int32_t time_stamp, int32_t value, int16_t extra) override {
        m_report.data.Add({time_stamp, value, extra});
    }

    void OnHostRequest(int32_t value, int32_t index, void* ptr) override {
        switch (value) {
            case probe::kDescribePins:
                // Clamped to the size of m_layouts: -3 becomes 0 and 20 becomes 16.
                m_layout_count = index < 0 ? 0 : index > probe::kMaxDescriptions ? probe::kMaxDescriptions : index;
                // The plans are copied, so the test's array need not outlive the request. With a
                // count of 0, ptr is not read and may be null.
                if (m_layout_count > 0) std::memcpy(m_layouts, ptr, sizeof(probe::PinPlan) * m_layout_count);
                break;
            case probe::kReportModule:
                FillModuleReport(static_cast<probe::ModuleReport*>(ptr));
                break;
            case probe::kReportPin:
                FillPinReport(*GetPin(index), static_cast<probe::PinReport*>(ptr));
                break;
            case probe::kSetRoutine:
                // The index is a position in the table and must be 0 to 3.
                SetProcessRoutine(Routines()[index]);
                break;
            case probe::kCurrentSample:
                *static_cast<float*>(ptr) = GetPin(index)->CurrentSample();
                break;
            case probe::kGetPin:
                GetPin(index);
                break;
            case probe::kClearLogs:
                // Empties the logs only; plans and slots stay, so the pins keep their
                // descriptions.
                m_report = probe::ModuleReport{};
                break;
            default:
                // Only the pointer itself is kept, not what it points to.
                m_report.host_requests.Add({value, index, ptr});
                break;
        }
    }

    template <int32_t Id>
    void RecordCall(int32_t buffer_offset, int32_t sample_count) {
        m_report.routine_calls.Add({Id, buffer_offset, sample_count});
    }

private:
    static const ProcessRoutineRef* Routines() {
        // The order must match probe::Routine, whose values index this table. The last entry
        // reuses routine A's entry with different words after it.
        static const ProcessRoutineRef routines[probe::kRoutineCount] = {
            se::ProcessNothing(),
            se::MakeProcessRoutine<&Module::RecordCall<probe::kRoutineA>>(),
            se::MakeProcessRoutine<&Module::RecordCall<probe::kRoutineB>>(),
            {se::MakeProcessRoutine<&Module::RecordCall<probe::kRoutineA>>().entry, 0, 1},
        };
        return routines;
    }

    // The copy of m_report has to come first, because it overwrites the whole report, including
    // the fields filled in below it.
    void FillModuleReport(probe::ModuleReport* report) {
        *report = m_report;
        report->sample_rate = SampleRate();
        report->block_size = BlockSize();
        report->has_pins = m_pins != nullptr;
        report->live_modules = g_live_modules;
        report->live_guis = g_live_guis;
        // Cast before the conversion to void*, because a base subobject's address may differ from
        // that of the whole object.
        report->self = static_cast<SEModule_base*>(this);
        report->routine = &CurrentProcessRoutine();
        // Gives all 16 slot addresses, bound or not; they are valid only while this object lives.
        for (int32_t j = 0; j < probe::kMaxDescriptions; ++j) report->slots[j] = &m_slots[j];
    }

    static void FillPinReport(const SEPin& pin, probe::PinReport* report) {
        report->variable = pin.m_variable;
        report->own_value = &pin.m_own_value;
        // Cleared first so that no old upper bytes remain if the pin's own value is narrower than
        // 64 bits.
        report->own_value_bits = 0;
        std::memcpy(&report->own_value_bits, &pin.m_own_value, sizeof(pin.m_own_value));
        report->module = pin.m_module;
        report->index = pin.m_index;
        report->status = pin.m_status;
        report->datatype = pin.m_datatype;
    }

    // Storage a description can name as its variable; wide enough for a buffer address.
    union Slot {
        float* buffer;
        int32_t word;
    };

    probe::PinPlan m_layouts[probe::kMaxDescriptions] = {};
    int32_t m_layout_count = 0;
    Slot m_slots[probe::kMaxDescriptions] = {};
    // The braces matter: Log gives count no initial value, and Add uses it as an index.
    probe::ModuleReport m_report{};
};

class GuiModule : public SEGUI_base {
public:
    // This count is read through a Module's report, so a test needs a live audio object to see it.
    GuiModule(HostCallback callback, void* host_value) : SEGUI_base(callback, host_value) { ++g_live_guis; }
    ~GuiModule() override { --g_live_guis; }
};

}  // namespace

SE_MODULE_ENTRY_POINTS(kTexts, Module, GuiModule)
