/* The VPI module that a live run loads into the simulator ("vvp -M DIR -m
 * osk_live", "ghdl ... --vpi=osk_live.vpi"). At the start of the simulation
 * it sends the design's hierarchy (signals, parameters as constants, arrays
 * of up to kArrayBound elements), puts a value-change callback on every
 * signal and waits for a command; value changes are packed into a buffer and
 * handed to the engine over the data pipe. The protocol is in
 * Tolvan_VpiProtocol.h.
 *
 * Callbacks allocate nothing and block only on the channel; every wait on it
 * is bounded and ends the simulation when the engine has gone. */

#define _GNU_SOURCE
#include "Tolvan_VpiProtocol.h"

#include <vpi_user.h>

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

/* SystemVerilog variable types, should the headers not name them. */
#ifndef vpiLongIntVar
#define vpiLongIntVar 610
#define vpiShortIntVar 611
#define vpiIntVar 612
#define vpiByteVar 614
#define vpiLogicVar vpiReg
#define vpiBitVar 620
#endif
#ifndef vpiAutomatic
#define vpiAutomatic 50
#endif

/* Not every simulator's VPI has these (GHDL has no vpi_flush): looked up when used. */
#pragma weak vpi_flush
#pragma weak vpi_control
#pragma weak vpi_remove_cb

enum { kBufferBytes = 1 << 20, kPollMs = 1000, kFlushMs = 20 };
/* Arrays (memories) with more elements than this are not recorded: every
 * element recorded is a signal of its own with its callback, and memories can
 * be huge. */
enum { kArrayBound = 4096 };

struct Var {
    uint32_t id;
    uint32_t words; /* 32-bit words of a vector; 0 for scalars and reals */
    uint32_t width;
    int format;   /* vpiScalarVal, vpiVectorVal or vpiRealVal */
    int constant; /* a parameter: one value, at the start */
    int event;    /* a named event: each trigger is a 1 */
    vpiHandle handle;
};

static int g_dataFd = -1;
static int g_controlFd = -1;
static pid_t g_parent;
static int g_gone;     /* the engine has gone: nothing more is sent */
static int g_finished; /* the end of the simulation was asked for */
static volatile sig_atomic_t g_break;

static unsigned char g_buffer[kBufferBytes];
static size_t g_length;
static struct timespec g_lastFlush;

static struct Var* g_vars;
static uint32_t g_varCount;
static uint32_t g_varCapacity;
static uint64_t g_time = UINT64_MAX; /* time of the last TIME record */
static uint64_t g_lastEvent;         /* time of the last value change or stop */
static vpiHandle g_targetCb;         /* the end of a run for a time */
static int g_stopping;               /* in the wait for a command */
/* The simulator's VPI gives values as text only (GHDL): vpiBinStrVal, read in the callback. */
static int g_textValues;

/* ---- the channel ---- */

static int engineAlive(void) {
    return !g_gone && getppid() == g_parent;
}

static void finishSimulation(void) {
    if (vpi_control)
        vpi_control(vpiFinish, 0);
}

static void flushData(void) {
    size_t done = 0;
    while (done < g_length && !g_gone) {
        ssize_t n = write(g_dataFd, g_buffer + done, g_length - done);
        if (n > 0) {
            done += (size_t)n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            struct pollfd p = {g_dataFd, POLLOUT, 0};
            if (poll(&p, 1, kPollMs) == 0 && !engineAlive())
                g_gone = 1;
            if (p.revents & (POLLERR | POLLHUP))
                g_gone = 1;
            continue;
        }
        g_gone = 1; /* the engine closed its end */
    }
    g_length = 0;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &g_lastFlush);
    if (g_gone && !g_finished) {
        g_finished = 1;
        finishSimulation();
    }
}

static void put(const void* data, size_t n) {
    if (g_length + n > sizeof g_buffer)
        flushData();
    memcpy(g_buffer + g_length, data, n);
    g_length += n;
}

static void putByte(unsigned char b) {
    put(&b, 1);
}

static void putU32(uint32_t v) {
    put(&v, sizeof v);
}

static void putU64(uint64_t v) {
    put(&v, sizeof v);
}

static void putString(const char* s) {
    size_t n = s ? strlen(s) : 0;
    uint16_t len = n > 65535 ? 65535 : (uint16_t)n;
    put(&len, sizeof len);
    if (len)
        put(s, len);
}

/* Reads exactly n bytes of a command; 0 when the engine has gone. */
static int readCommand(void* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        struct pollfd p = {g_controlFd, POLLIN, 0};
        int r = poll(&p, 1, kPollMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0) {
            if (!engineAlive())
                return 0;
            continue;
        }
        ssize_t got = read(g_controlFd, (char*)out + done, n - done);
        if (got > 0) {
            done += (size_t)got;
            continue;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return 0;
    }
    return 1;
}

/* ---- time ---- */

static uint64_t ticksOf(const s_vpi_time* t) {
    return ((uint64_t)(uint32_t)t->high << 32) | (uint32_t)t->low;
}

static uint64_t now(void) {
    s_vpi_time t;
    t.type = vpiSimTime;
    vpi_get_time(NULL, &t);
    return ticksOf(&t);
}

static void putTime(uint64_t ticks) {
    struct timespec wall;
    g_time = ticks;
    putByte(OSK_VPI_TIME);
    putU64(ticks);
    /* The viewer follows the run: what is packed goes out every few ms. */
    clock_gettime(CLOCK_MONOTONIC_COARSE, &wall);
    if ((wall.tv_sec - g_lastFlush.tv_sec) * 1000 +
            (wall.tv_nsec - g_lastFlush.tv_nsec) / 1000000 >=
        kFlushMs)
        flushData();
}

/* ---- values ---- */

static void putValue(const struct Var* v, const s_vpi_value* value) {
    switch (v->format) {
    case vpiBinStrVal: {
        const char* text = value->value.str ? value->value.str : "";
        size_t n = strlen(text);
        unsigned char record[5] = {OSK_VPI_BITS};
        memcpy(record + 1, &v->id, 4);
        put(record, sizeof record);
        /* Exactly the declared width, padded on the left with X should the text differ. */
        for (size_t i = n; i < v->width; ++i)
            putByte('X');
        put(text + (n > v->width ? n - v->width : 0), n > v->width ? v->width : n);
        return;
    }
    case vpiScalarVal: {
        unsigned char state = 3;
        switch (value->value.scalar) {
        case vpi0:
            state = 0;
            break;
        case vpi1:
            state = 1;
            break;
        case vpiZ:
            state = 2;
            break;
        default:
            break;
        }
        unsigned char record[6] = {OSK_VPI_SCALAR};
        memcpy(record + 1, &v->id, 4);
        record[5] = state;
        put(record, sizeof record);
        return;
    }
    case vpiRealVal: {
        unsigned char record[13] = {OSK_VPI_REAL};
        memcpy(record + 1, &v->id, 4);
        memcpy(record + 5, &value->value.real, 8);
        put(record, sizeof record);
        return;
    }
    default: {
        unsigned char record[5] = {OSK_VPI_VECTOR};
        memcpy(record + 1, &v->id, 4);
        put(record, sizeof record);
        for (uint32_t w = 0; w < v->words; ++w) {
            uint32_t pair[2] = {(uint32_t)value->value.vector[w].aval,
                                (uint32_t)value->value.vector[w].bval};
            put(pair, sizeof pair);
        }
        return;
    }
    }
}

static void stopHere(int reason, const char* where);

static PLI_INT32 onChange(p_cb_data cb) {
    const struct Var* v = (const struct Var*)cb->user_data;
    if (g_gone)
        return 0;
    /* GHDL leaves the time of its value-change callbacks at 0. */
    uint64_t t = g_textValues || !cb->time ? now() : ticksOf(cb->time);
    if (t != g_time)
        putTime(t);
    if (t > g_lastEvent)
        g_lastEvent = t;
    if (v->event) {
        unsigned char record[6] = {OSK_VPI_SCALAR};
        memcpy(record + 1, &v->id, 4);
        record[5] = 1; /* a trigger */
        put(record, sizeof record);
    } else if (g_textValues) {
        s_vpi_value value;
        value.format = v->format;
        vpi_get_value(v->handle, &value);
        putValue(v, &value);
    } else {
        putValue(v, cb->value);
    }
    if (g_break && !g_stopping && !g_finished)
        stopHere(OSK_VPI_STOP_BREAK, "");
    return 0;
}

/* ---- run control ---- */

static PLI_INT32 onRunEnd(p_cb_data cb) {
    (void)cb;
    if (!g_stopping && !g_finished)
        stopHere(OSK_VPI_STOP_TIME, "");
    return 0;
}

static PLI_INT32 onTarget(p_cb_data cb) {
    (void)cb;
    if (g_textValues) {
        g_targetCb = NULL;
        if (!g_stopping && !g_finished)
            stopHere(OSK_VPI_STOP_TIME, "");
        return 0;
    }
    /* The run ends after the last event of this time step. */
    s_cb_data data;
    s_vpi_time delay;
    memset(&data, 0, sizeof data);
    memset(&delay, 0, sizeof delay);
    delay.type = vpiSimTime;
    data.reason = cbReadOnlySynch;
    data.cb_rtn = onRunEnd;
    data.time = &delay;
    g_targetCb = NULL;
    vpi_register_cb(&data);
    return 0;
}

/* Waits for the engine's next command. */
static void stopHere(int reason, const char* where) {
    uint64_t t = now();
    if (t > g_lastEvent)
        g_lastEvent = t;
    g_stopping = 1;
    if (g_targetCb) {
        if (vpi_remove_cb)
            vpi_remove_cb(g_targetCb);
        g_targetCb = NULL;
    }
    fflush(stdout);
    fflush(stderr);
    if (vpi_flush)
        vpi_flush();
    for (;;) {
        if (t != g_time)
            putTime(t);
        putByte(OSK_VPI_STOPPED);
        putByte((unsigned char)reason);
        putU64(t);
        putString(where);
        flushData();
        if (g_gone)
            break;
        unsigned char tag = 0;
        if (!readCommand(&tag, 1)) {
            g_gone = 1;
            break;
        }
        g_break = 0;
        if (tag == OSK_VPI_RUN_ALL)
            break;
        if (tag == OSK_VPI_RUN_FOR) {
            uint64_t ticks = 0;
            if (!readCommand(&ticks, sizeof ticks)) {
                g_gone = 1;
                break;
            }
            if (ticks == 0) {
                reason = OSK_VPI_STOP_TIME;
                where = "";
                continue;
            }
            s_cb_data data;
            s_vpi_time delay;
            memset(&data, 0, sizeof data);
            delay.type = vpiSimTime;
            delay.high = (PLI_UINT32)(ticks >> 32);
            delay.low = (PLI_UINT32)ticks;
            delay.real = 0;
            data.reason = cbAfterDelay;
            data.cb_rtn = onTarget;
            data.time = &delay;
            g_targetCb = vpi_register_cb(&data);
            break;
        }
        /* OSK_VPI_FINISH, or anything else: the simulation ends. */
        g_gone = g_gone || tag != OSK_VPI_FINISH;
        if (!g_finished) {
            g_finished = 1;
            finishSimulation();
        }
        break;
    }
    g_stopping = 0;
    /* Ends the simulation when the engine has gone. */
    if (g_gone && !g_finished) {
        g_finished = 1;
        finishSimulation();
    }
}

/* The design's $stop: the run stops there and says where. */
static PLI_INT32 stopTask(PLI_BYTE8* data) {
    (void)data;
    /* vpi_get_str answers in a buffer of the simulator's that the next call reuses. */
    char file[256] = "?", where[600];
    vpiHandle call = vpi_handle(vpiSysTfCall, NULL);
    const char* text = call ? vpi_get_str(vpiFile, call) : NULL;
    if (text)
        snprintf(file, sizeof file, "%s", text);
    int line = call ? (int)vpi_get(vpiLineNo, call) : 0;
    vpiHandle scope = call ? vpi_handle(vpiScope, call) : NULL;
    const char* scopeName = scope ? vpi_get_str(vpiFullName, scope) : NULL;
    snprintf(where, sizeof where, "%s:%d%s%s", file, line, scopeName ? " in " : "",
             scopeName ? scopeName : "");
    if (g_dataFd >= 0 && !g_gone && !g_finished)
        stopHere(OSK_VPI_STOP_TASK, where);
    return 0;
}

/* ---- the hierarchy ---- */

static const char* scopeKind(int type) {
    switch (type) {
    case vpiModule:
        return "module";
    case vpiTask:
        return "task";
    case vpiFunction:
        return "function";
    case vpiNamedBegin:
        return "begin";
    case vpiNamedFork:
        return "fork";
    case vpiGenScope:
        return "begin"; /* as a dump names generate blocks */
    default:
        return NULL;
    }
}

static const char* netTypeName(vpiHandle h) {
    switch (vpi_get(vpiNetType, h)) {
    case vpiWand:
        return "wand";
    case vpiWor:
        return "wor";
    case vpiTri:
        return "tri";
    case vpiTri0:
        return "tri0";
    case vpiTri1:
        return "tri1";
    case vpiTriReg:
        return "trireg";
    case vpiTriAnd:
        return "triand";
    case vpiTriOr:
        return "trior";
    case vpiSupply0:
        return "supply0";
    case vpiSupply1:
        return "supply1";
    default:
        return "wire";
    }
}

/* The type name and kind of a signal; NULL for objects that are not recorded. */
static const char* varType(vpiHandle h, int* kind) {
    *kind = OSK_VPI_KIND_LOGIC;
    switch (vpi_get(vpiType, h)) {
    case vpiNet:
        return g_textValues ? "wire" : netTypeName(h);
    case vpiReg:
        return "reg";
    case vpiBitVar:
        return "bit";
    case vpiTimeVar:
        return "time";
    case vpiIntegerVar:
        *kind = OSK_VPI_KIND_INTEGER;
        return "integer";
    case vpiIntVar:
        *kind = OSK_VPI_KIND_INTEGER;
        return "int";
    case vpiShortIntVar:
        *kind = OSK_VPI_KIND_INTEGER;
        return "shortint";
    case vpiLongIntVar:
        *kind = OSK_VPI_KIND_INTEGER;
        return "longint";
    case vpiByteVar:
        *kind = OSK_VPI_KIND_INTEGER;
        return "byte";
    case vpiRealVar:
        *kind = OSK_VPI_KIND_REAL;
        return "real";
    default:
        return NULL;
    }
}

static int rangeBound(vpiHandle h, int which, int* out) {
    vpiHandle bound = vpi_handle(which, h);
    if (!bound)
        return 0;
    s_vpi_value v;
    v.format = vpiIntVal;
    vpi_get_value(bound, &v);
    *out = v.value.integer;
    return 1;
}

/* Whether Icarus's own dump writes `name` as an escaped identifier: one that
 * is not a letter or '_' followed by letters, digits and '_'. */
static int isEscaped(const char* name) {
    if (!(isalpha((unsigned char)name[0]) || name[0] == '_'))
        return 1;
    for (const char* c = name + 1; *c; ++c)
        if (!(isalnum((unsigned char)*c) || *c == '_'))
            return 1;
    return 0;
}

/* The name of a signal as the simulator's own dump writes it: an escaped
 * identifier keeps its backslash ("\a+b*c"), so that "\bus[3]" is not taken
 * for an element of an array "bus", and a result and a dump of one run name
 * every object alike. GHDL's dump writes names as they are. */
static void putSignalName(vpiHandle h) {
    const char* name = vpi_get_str(vpiName, h);
    if (!name || !*name || g_textValues || !isEscaped(name)) {
        putString(name);
        return;
    }
    char escaped[1024];
    snprintf(escaped, sizeof escaped, "\\%s", name);
    putString(escaped);
}

/* Variables of automatic tasks, functions and blocks have no static storage:
 * they exist only while a call runs, and asking for their values or putting
 * callbacks on them stops the simulator. */
static int isAutomatic(vpiHandle h) {
    return !g_textValues && vpi_get(vpiAutomatic, h) > 0;
}

/* Declares `h` as a signal of kind `kind` with the type name `type`. */
static void declareVar(vpiHandle h, int kind, const char* type, int constant) {
    if (g_varCount == g_varCapacity) {
        uint32_t capacity = g_varCapacity ? 2 * g_varCapacity : 256;
        struct Var* vars = (struct Var*)realloc(g_vars, capacity * sizeof *vars);
        if (!vars)
            return;
        g_vars = vars;
        g_varCapacity = capacity;
    }
    struct Var* v = &g_vars[g_varCount];
    v->id = g_varCount;
    v->handle = h;
    v->constant = constant;
    v->event = kind == OSK_VPI_KIND_EVENT;
    int width = v->event ? 1 : (int)vpi_get(vpiSize, h);
    if (width < 1)
        width = 1;
    int left = width - 1, right = 0;
    unsigned char flags = 0;
    /* GHDL knows neither vpiVector nor vpiSigned; its ranges are there for
     * vectors. Parameters have a range only when declared with one. */
    const int vector = g_textValues || constant ? width > 1 : vpi_get(vpiVector, h) > 0;
    if (kind != OSK_VPI_KIND_REAL && !v->event && vector && rangeBound(h, vpiLeftRange, &left) &&
        rangeBound(h, vpiRightRange, &right) && abs(left - right) + 1 == width)
        flags |= OSK_VPI_FLAG_RANGE;
    if (!(flags & OSK_VPI_FLAG_RANGE)) {
        left = width - 1;
        right = 0;
    }
    if (kind != OSK_VPI_KIND_REAL && !v->event && !g_textValues && vpi_get(vpiSigned, h) > 0)
        flags |= OSK_VPI_FLAG_SIGNED;
    v->width = (uint32_t)width;
    if (v->event) {
        v->format = vpiSuppressVal;
        v->words = 0;
    } else if (kind == OSK_VPI_KIND_REAL) {
        v->format = vpiRealVal;
        v->words = 0;
    } else if (g_textValues) {
        v->format = vpiBinStrVal;
        v->words = 0;
    } else if (width == 1 && kind == OSK_VPI_KIND_LOGIC) {
        v->format = vpiScalarVal;
        v->words = 0;
    } else {
        v->format = vpiVectorVal;
        v->words = ((uint32_t)width + 31) / 32;
    }
    ++g_varCount;

    putByte(OSK_VPI_VAR);
    putU32(v->id);
    putByte((unsigned char)kind);
    putByte(flags);
    putU32((uint32_t)left);
    putU32((uint32_t)right);
    putU32((uint32_t)width);
    putString(type);
    putSignalName(h);
}

static void addVar(vpiHandle h) {
    int kind;
    const char* type = varType(h, &kind);
    if (type && !isAutomatic(h))
        declareVar(h, kind, type, 0);
}

/* A parameter: its value never changes, so it is sent once, at the start. */
static void addParameter(vpiHandle h) {
    const int real = vpi_get(vpiConstType, h) == vpiRealConst;
    declareVar(h, real ? OSK_VPI_KIND_REAL : OSK_VPI_KIND_LOGIC, "parameter", 1);
}

/* The type of an element of an array; NULL when it is not recorded. A word
 * of a memory holds bits or a real: its value in its own format says. */
static const char* elementType(vpiHandle h, int* kind) {
    *kind = OSK_VPI_KIND_LOGIC;
    if (vpi_get(vpiType, h) != vpiMemoryWord)
        return varType(h, kind);
    s_vpi_value value;
    value.format = vpiObjTypeVal;
    vpi_get_value(h, &value);
    if (value.format == vpiRealVal) {
        *kind = OSK_VPI_KIND_REAL;
        return "real";
    }
    return "reg"; /* bits, whatever the format it prefers */
}

/* An array (memory) of up to kArrayBound elements, all of one kind and width:
 * the ARRAY record, then each element as a signal, from left to right. */
static void addArray(vpiHandle array) {
    char name[512];
    const char* text = vpi_get_str(vpiName, array);
    snprintf(name, sizeof name, "%s%s", text && !g_textValues && isEscaped(text) ? "\\" : "",
             text ? text : "?");
    const int size = (int)vpi_get(vpiSize, array);
    if (size < 1)
        return;
    if (size > kArrayBound) {
        const char* full = vpi_get_str(vpiFullName, array);
        vpi_printf("osk_live: %s has %d elements, more than the %d of an array that is "
                   "recorded: it is left out\n",
                   full ? full : name, size, (int)kArrayBound);
        return;
    }
    int left = 0, right = size - 1;
    if (!rangeBound(array, vpiLeftRange, &left) || !rangeBound(array, vpiRightRange, &right) ||
        abs(left - right) + 1 != size) {
        left = 0;
        right = size - 1;
    }
    vpiHandle* elements = (vpiHandle*)malloc((size_t)size * sizeof *elements);
    if (!elements)
        return;
    const int step = left <= right ? 1 : -1;
    int kind = 0, width = 0, ok = 1;
    const char* type = NULL;
    for (int k = 0; k < size && ok; ++k) {
        elements[k] = vpi_handle_by_index(array, left + step * k);
        int elementKind;
        const char* t = elements[k] ? elementType(elements[k], &elementKind) : NULL;
        const int w = t ? (int)vpi_get(vpiSize, elements[k]) : 0;
        if (k == 0) {
            type = t;
            kind = elementKind;
            width = w;
        }
        ok = t != NULL && elementKind == kind && w == width;
    }
    if (ok) {
        putByte(OSK_VPI_ARRAY);
        putU32((uint32_t)left);
        putU32((uint32_t)right);
        putString(name);
        for (int k = 0; k < size; ++k)
            declareVar(elements[k], kind, type, 0);
    }
    free(elements);
}

/* A scope and what it holds; an automatic scope (and every scope inside it)
 * only as a scope, as the simulator's own dump shows it. */
static void walkObjects(vpiHandle scope);

static void walkScope(vpiHandle scope, int automatic) {
    const char* kind = scopeKind((int)vpi_get(vpiType, scope));
    if (!kind)
        return;
    putByte(OSK_VPI_SCOPE);
    putString(kind);
    putString(vpi_get_str(vpiName, scope));
    automatic = automatic || isAutomatic(scope);
    if (!automatic)
        walkObjects(scope);
    vpiHandle it = vpi_iterate(vpiInternalScope, scope);
    vpiHandle child;
    while (it && (child = vpi_scan(it)) != NULL)
        walkScope(child, automatic);
    putByte(OSK_VPI_UPSCOPE);
}

/* Nets, then regs, then the other variables, as a dump lists them; then the
 * named events, the parameters and the arrays. */
static void walkObjects(vpiHandle scope) {
    static const int kLists[] = {vpiNet, vpiReg, vpiVariables};
    const size_t lists = g_textValues ? 1 : sizeof kLists / sizeof kLists[0];
    for (size_t l = 0; l < lists; ++l) {
        vpiHandle it = vpi_iterate(kLists[l], scope);
        vpiHandle h;
        while (it && (h = vpi_scan(it)) != NULL) {
            if (kLists[l] == vpiVariables && vpi_get(vpiType, h) == vpiReg)
                continue; /* listed with the regs */
            addVar(h);
        }
    }
    /* GHDL's VPI shows none (its generics and arrays are not VPI objects of these kinds). */
    if (g_textValues)
        return;
    vpiHandle h;
    vpiHandle it = vpi_iterate(vpiNamedEvent, scope);
    while (it && (h = vpi_scan(it)) != NULL)
        if (!isAutomatic(h))
            declareVar(h, OSK_VPI_KIND_EVENT, "event", 0);
    it = vpi_iterate(vpiParameter, scope);
    while (it && (h = vpi_scan(it)) != NULL)
        addParameter(h);
    it = vpi_iterate(vpiMemory, scope);
    while (it && (h = vpi_scan(it)) != NULL)
        addArray(h);
}

static void watch(struct Var* v) {
    static s_vpi_time timeFormat = {vpiSimTime, 0, 0, 0};
    s_vpi_value value;
    s_cb_data data;
    memset(&value, 0, sizeof value);
    memset(&data, 0, sizeof data);
    value.format = v->format;
    data.reason = cbValueChange;
    data.cb_rtn = onChange;
    data.obj = v->handle;
    data.time = &timeFormat;
    data.value = &value;
    data.user_data = (PLI_BYTE8*)v;
    vpi_register_cb(&data);
}

static PLI_INT32 onStart(p_cb_data cb) {
    (void)cb;
    s_vpi_vlog_info info;
    memset(&info, 0, sizeof info);
    vpi_get_vlog_info(&info);
    g_textValues = info.product && strstr(info.product, "GHDL") != NULL;
    vpiHandle it = vpi_iterate(vpiModule, NULL);
    vpiHandle top;
    while (it && (top = vpi_scan(it)) != NULL)
        walkScope(top, 0);
    putByte(OSK_VPI_READY);
    putU32((uint32_t)vpi_get(vpiTimePrecision, NULL));
    putString(info.product);
    /* The values at the start; the changes follow. */
    putTime(now());
    for (uint32_t i = 0; i < g_varCount; ++i) {
        if (g_vars[i].event) {
            watch(&g_vars[i]); /* an event has no value, only triggers */
            continue;
        }
        s_vpi_value value;
        value.format = g_vars[i].format;
        vpi_get_value(g_vars[i].handle, &value);
        putValue(&g_vars[i], &value);
        if (!g_vars[i].constant)
            watch(&g_vars[i]);
    }
    stopHere(OSK_VPI_STOP_START, "");
    return 0;
}

static PLI_INT32 onEnd(p_cb_data cb) {
    (void)cb;
    if (g_gone)
        return 0;
    fflush(stdout);
    fflush(stderr);
    /* GHDL ends a simulation that has nothing left to simulate at the
     * greatest time there is: it ended at its last event. */
    uint64_t t = now();
    if (t >= (uint64_t)INT64_MAX && t > g_lastEvent)
        t = g_lastEvent;
    putByte(OSK_VPI_FINISHED);
    putU64(t);
    flushData();
    return 0;
}

static void onBreak(int sig) {
    (void)sig;
    g_break = 1;
}

static int fdFromEnv(const char* name) {
    const char* text = getenv(name);
    if (!text || !*text)
        return -1;
    char* end = NULL;
    long fd = strtol(text, &end, 10);
    if (*end || fd < 0 || fd > 65535 || fcntl((int)fd, F_GETFD) < 0)
        return -1;
    return (int)fd;
}

static void registerModule(void) {
    g_dataFd = fdFromEnv(OSK_VPI_DATA_FD_ENV);
    g_controlFd = fdFromEnv(OSK_VPI_CONTROL_FD_ENV);
    if (g_dataFd < 0 || g_controlFd < 0) {
        vpi_printf("osk_live: not started by a live run; nothing is recorded\n");
        return;
    }
    g_parent = getppid();
    /* No orphan: the simulator ends with the engine's thread that started it. */
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != g_parent)
        _exit(1);
    fcntl(g_dataFd, F_SETFL, fcntl(g_dataFd, F_GETFL) | O_NONBLOCK);
    fcntl(g_dataFd, F_SETFD, FD_CLOEXEC);
    fcntl(g_controlFd, F_SETFD, FD_CLOEXEC);
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onBreak;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, NULL);
    /* The design's output reaches the console line by line. */
    setvbuf(stdout, NULL, _IOLBF, 0);
    clock_gettime(CLOCK_MONOTONIC_COARSE, &g_lastFlush);

    s_vpi_systf_data stop;
    memset(&stop, 0, sizeof stop);
    stop.type = vpiSysTask;
    stop.tfname = (PLI_BYTE8*)"$stop";
    stop.calltf = stopTask;
    vpi_register_systf(&stop);

    s_cb_data data;
    memset(&data, 0, sizeof data);
    data.reason = cbStartOfSimulation;
    data.cb_rtn = onStart;
    vpi_register_cb(&data);
    data.reason = cbEndOfSimulation;
    data.cb_rtn = onEnd;
    vpi_register_cb(&data);
}

void (*vlog_startup_routines[])(void) = {registerModule, NULL};
