/* A test-only Pd class, [fp_probe~ NAME]: passes its signal through and, at its first and
   its tenth block, prints "fp_probe~ NAME: mxcsr HEX", the SSE state the DSP chain runs
   it in. The first block of the first probe in the chain shows Pd's own state, before any
   other object of the patch ran. */
#include <m_pd.h>
#include <xmmintrin.h>

static t_class *fp_probe_class;

typedef struct {
    t_object object;
    t_float scalar;
    t_symbol *name;
    int blocks;
} t_fp_probe;

static t_int *fp_probe_perform(t_int *w) {
    t_fp_probe *x = (t_fp_probe *)w[1];
    const t_sample *in = (const t_sample *)w[2];
    t_sample *out = (t_sample *)w[3];
    int n = (int)w[4];
    ++x->blocks;
    if (x->blocks == 1 || x->blocks == 10) post("fp_probe~ %s: mxcsr %x", x->name->s_name, _mm_getcsr());
    if (in != out)
        for (int i = 0; i < n; ++i) out[i] = in[i];
    return w + 5;
}

static void fp_probe_dsp(t_fp_probe *x, t_signal **sp) {
    dsp_add(fp_probe_perform, 4, x, sp[0]->s_vec, sp[1]->s_vec, (t_int)sp[0]->s_n);
}

static void *fp_probe_new(t_symbol *name) {
    t_fp_probe *x = (t_fp_probe *)pd_new(fp_probe_class);
    x->name = name;
    outlet_new(&x->object, &s_signal);
    return x;
}

void fp_probe_tilde_setup(void) {
    fp_probe_class = class_new(gensym("fp_probe~"), (t_newmethod)(void (*)(void))fp_probe_new, 0, sizeof(t_fp_probe), CLASS_DEFAULT,
                               A_DEFSYMBOL, A_NULL);
    CLASS_MAINSIGNALIN(fp_probe_class, t_fp_probe, scalar);
    class_addmethod(fp_probe_class, (t_method)fp_probe_dsp, gensym("dsp"), A_CANT, A_NULL);
}
