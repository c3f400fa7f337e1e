// A module as a Pd class: inlets and outlets from its pins, PIN=VALUE arguments, PIN VALUE
// messages, and a Driver that runs the module in Pd's DSP chain.
#include "pd/external.h"

#include <dlfcn.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "host/library.h"
#include "host/sample_rate.h"
#include "pd/class_pins.h"
#include "pd/driver.h"
#include "se_sdk2/fp_state.h"

extern "C" {
#include <m_pd.h>
#include <g_canvas.h>
#include <m_imp.h>
}

static_assert(sizeof(t_sample) == sizeof(float), "Pd's samples are the modules' 32-bit floats");

namespace modhost::pd {

namespace {

// What every object of the class shares: one module library, as the objects of one module
// in a patch share it.
struct PdClass {
    t_class* pd_class = nullptr;
    std::string name;
    std::shared_ptr<ModuleLibrary> library;
    std::unique_ptr<ClassPins> pins;
};

PdClass& TheClass() {
    static PdClass the_class;
    return the_class;
}

struct Glue {
    t_canvas* canvas = nullptr;
    Driver driver;
    std::vector<const float*> inlets;
    std::vector<float*> outlets;
};

// Pd allocates the object (zeroed) and frees it; the C++ part lives behind `glue`.
struct Object {
    t_object object;
    t_float left_scalar;  // Pd's scalar for the left signal inlet; floats have a method of their own
    Glue* glue;
};

// Pd's method types take no arguments; every method goes through the plain function type,
// which is what Pd calls it as.
template <class Method>
t_method AsMethod(Method method) {
    return reinterpret_cast<t_method>(reinterpret_cast<void (*)()>(method));
}

std::string AtomText(const t_atom& atom) {
    char text[MAXPDSTRING];
    atom_string(&atom, text, sizeof text);
    return text;
}

// The pin named `pin` set to the value `value` from the next block on; what is wrong with
// either is one error on Pd's console, naming the object, and changes nothing.
void Set(Object* x, const std::string& pin, const std::string& value) {
    const PdClass& cls = TheClass();
    try {
        // Volts become samples as a patch's values do, whatever state Pd's thread runs in
        // (Debian's Pd flushes subnormal results to zero).
        const se::SseState state;
        x->glue->driver.Apply(cls.pins->Parse(pin, value));
    } catch (const std::exception& error) {
        pd_error(x, "%s: %s: %s", cls.name.c_str(), pin.c_str(), error.what());
    }
}

void* New(t_symbol*, int argc, t_atom* argv) {
    PdClass& cls = TheClass();
    auto* x = reinterpret_cast<Object*>(pd_new(cls.pd_class));
    try {
        x->glue = new Glue{canvas_getcurrent(), Driver(cls.library, *cls.pins), {}, {}};
    } catch (const std::exception& error) {
        pd_error(nullptr, "%s: %s", cls.name.c_str(), error.what());
        pd_free(&x->object.ob_pd);
        return nullptr;
    }
    const size_t inputs = cls.pins->Inputs().size();
    for (size_t i = 1; i < inputs; ++i) inlet_new(&x->object, &x->object.ob_pd, &s_signal, &s_signal);
    for (size_t i = 0; i < cls.pins->Outputs().size(); ++i) outlet_new(&x->object, &s_signal);
    x->glue->inlets.resize(inputs);
    x->glue->outlets.resize(cls.pins->Outputs().size());
    for (int i = 0; i < argc; ++i) {
        const std::string text = AtomText(argv[i]);
        const size_t equals = text.find('=');
        if (argv[i].a_type != A_SYMBOL || equals == std::string::npos || equals == 0) {
            pd_error(x, "%s: argument \"%s\" is not PIN=VALUE (Waveform=Saw, Pitch=3V)", cls.name.c_str(), text.c_str());
            continue;
        }
        Set(x, text.substr(0, equals), text.substr(equals + 1));
    }
    return x;
}

void Free(Object* x) { delete x->glue; }

// The message "PIN VALUE" to the left inlet, the value's atoms joined by spaces, so that
// "3 V" reads as "3V" does; the value takes effect at the next block.
void Anything(Object* x, t_symbol* selector, int argc, t_atom* argv) {
    if (argc == 0) {
        pd_error(x, "%s: %s: no value (\"%s VALUE\")", TheClass().name.c_str(), selector->s_name, selector->s_name);
        return;
    }
    std::string value;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) value += ' ';
        value += AtomText(argv[i]);
    }
    Set(x, selector->s_name, value);
}

// A number alone to the left inlet is the first signal input's value in volts.
void Float(Object* x, t_floatarg number) {
    const PdClass& cls = TheClass();
    if (cls.pins->Inputs().empty()) {
        pd_error(x, "%s: no signal input takes a number", cls.name.c_str());
        return;
    }
    t_atom atom;
    SETFLOAT(&atom, number);
    Set(x, cls.pins->Inputs().front().symbol, AtomText(atom));
}

// Which signal inlets a signal outlet feeds, from the connections of the object's canvas.
std::vector<bool> ConnectedInlets(Object* x, size_t inputs) {
    std::vector<bool> connected(inputs, false);
    t_linetraverser lines;
    linetraverser_start(&lines, x->glue->canvas);
    while (linetraverser_next(&lines) != nullptr)
        if (lines.tr_ob2 == &x->object && lines.tr_inno >= 0 && static_cast<size_t>(lines.tr_inno) < inputs &&
            obj_issignaloutlet(lines.tr_ob, lines.tr_outno) != 0)
            connected[static_cast<size_t>(lines.tr_inno)] = true;
    return connected;
}

// Pd's DSP thread runs with flush-to-zero and denormals-are-zero (Debian's build), so each
// call into a module switches the SSE state in and out. A run of two or more objects of
// this class one after the other in the DSP chain shares one switch: the first sets the
// modules' state, the last puts Pd's back, so that no other routine ever sees the modules'
// state, and the modules' own guards find their state already set. An object alone
// between Pd's own routines (as each voice summed into one inlet is: Pd adds its sum
// after each) sets nothing here: its module's guard switches anyway, and the
// oscillator's goes from Pd's state straight to its loops' own.
class ChainState {
public:
    void Enter() {
#if defined(__SSE__)
        if (m_entered) return;
        m_saved = _mm_getcsr();
        _mm_setcsr(se::kModuleMxcsr);
        m_entered = true;
#endif
    }
    void Leave() {
#if defined(__SSE__)
        if (!m_entered) return;
        _mm_setcsr(m_saved);
        m_entered = false;
#endif
    }

private:
    unsigned int m_saved = 0;
    bool m_entered = false;
};

// Pd runs its DSP chain on one thread.
ChainState chain_state;

// The chain holds each routine and its arguments in a row: this one's single argument is
// followed by the next routine.
t_int* Perform(t_int* w) {
    Glue& glue = *reinterpret_cast<Object*>(w[1])->glue;
    const bool chained = reinterpret_cast<t_perfroutine>(w[2]) == &Perform;
    if (chained) chain_state.Enter();
    glue.driver.Run(glue.inlets.data(), glue.outlets.data());
    if (!chained) chain_state.Leave();
    return w + 2;
}

void Dsp(Object* x, t_signal** sp) {
    const PdClass& cls = TheClass();
    Glue& glue = *x->glue;
    const size_t inputs = glue.inlets.size(), outputs = glue.outlets.size();
    const float rate = sp[0]->s_sr;
    const int block = sp[0]->s_n;
    for (size_t i = 0; i < inputs; ++i) glue.inlets[i] = sp[i]->s_vec;
    for (size_t k = 0; k < outputs; ++k) glue.outlets[k] = sp[inputs + k]->s_vec;
    try {
        if (!IsUsableSampleRate(rate)) throw LoadError("cannot run at a sample rate of " + std::to_string(rate) + " Hz");
        glue.driver.Prepare(rate, block, ConnectedInlets(x, inputs));
    } catch (const std::exception& error) {
        pd_error(x, "%s: %s", cls.name.c_str(), error.what());
        for (size_t k = 0; k < outputs; ++k) dsp_add_zero(glue.outlets[k], block);
        return;
    }
    dsp_add(Perform, 1, x);
}

// The folder this external was loaded from, which holds the module library too.
std::string OwnFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&SetUpClass), &info) == 0 || info.dli_fname == nullptr) return ".";
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

void SetUpClass(const char* class_name, const char* module_file) {
    PdClass& cls = TheClass();
    cls.name = class_name;
    try {
        cls.library = ModuleLibrary::Load(OwnFolder() + "/" + module_file);
        Instance pins(cls.library);
        const se::SseState state;  // the defaults as samples, as in Set
        cls.pins = std::make_unique<ClassPins>(pins.AudioPins());
    } catch (const std::exception& error) {
        pd_error(nullptr, "%s: %s", class_name, error.what());
        return;
    }
    const bool signal_in = !cls.pins->Inputs().empty();
    cls.pd_class = class_new(gensym(class_name), reinterpret_cast<t_newmethod>(AsMethod(New)), AsMethod(Free),
                             sizeof(Object), CLASS_DEFAULT, A_GIMME, A_NULL);
    if (signal_in) CLASS_MAINSIGNALIN(cls.pd_class, Object, left_scalar);
    class_addmethod(cls.pd_class, AsMethod(Dsp), gensym("dsp"), A_CANT, A_NULL);
    class_addanything(cls.pd_class, AsMethod(Anything));
    class_addfloat(cls.pd_class, AsMethod(Float));
    class_sethelpsymbol(cls.pd_class, gensym(class_name));
}

}  // namespace modhost::pd
