#pragma once
/* The channel between the VPI module inside the simulator and the engine.
 *
 * The engine starts the simulator with two pipes: the module writes records
 * to the data pipe and reads commands from the control pipe. Their numbers are
 * in the environment variables below. Both ends run on one machine, so
 * numbers are in the machine's own byte order.
 *
 * Data records: one tag byte, then its fields.
 *   SCOPE    string kind, string name         a scope begins
 *   UPSCOPE                                   the scope ends
 *   VAR      u32 id, u8 kind, u8 flags, i32 left, i32 right, u32 width,
 *            string type, string name         a signal of the current scope
 *   ARRAY    i32 left, i32 right, string name an array of the current scope:
 *                                             the next |left - right| + 1 VAR
 *                                             records are its elements, from
 *                                             left to right, of one type
 *   READY    i32 precision, string product    the hierarchy is complete; the
 *                                             precision is the decimal exponent
 *                                             of the simulator's tick in seconds
 *   TIME     u64 ticks                        later changes happen at this time
 *   SCALAR   u32 id, u8 state                 0, 1, 2 (Z) or 3 (X)
 *   VECTOR   u32 id, (u32 aval, u32 bval) per 32 bits, lowest bits first
 *   REAL     u32 id, f64 value
 *   BITS     u32 id, width bytes of "UX01ZWLH-", leftmost first (simulators
 *            whose VPI gives values as text only)
 *   STOPPED  u8 reason, u64 ticks, string where   the simulator waits for a command
 *   FINISHED u64 ticks                        the simulation has ended
 * Strings are a u16 length and that many bytes.
 *
 * Commands: one tag byte, then its fields.
 *   RUN_FOR  u64 ticks       runs that long and stops at the end of that time step
 *   RUN_ALL                  runs until the simulation ends
 *   FINISH                   ends the simulation
 * A break is the signal SIGUSR1: the module stops at the next value change or
 * time step. */

#define OSK_VPI_DATA_FD_ENV "OSK_VPI_DATA_FD"
#define OSK_VPI_CONTROL_FD_ENV "OSK_VPI_CONTROL_FD"

enum {
    OSK_VPI_SCOPE = 1,
    OSK_VPI_UPSCOPE = 2,
    OSK_VPI_VAR = 3,
    OSK_VPI_READY = 4,
    OSK_VPI_TIME = 5,
    OSK_VPI_SCALAR = 6,
    OSK_VPI_VECTOR = 7,
    OSK_VPI_REAL = 8,
    OSK_VPI_STOPPED = 9,
    OSK_VPI_FINISHED = 10,
    OSK_VPI_BITS = 11,
    OSK_VPI_ARRAY = 12
};

/* Kinds of variables. */
/* An event has no value: each trigger is a SCALAR record of state 1. */
enum {
    OSK_VPI_KIND_LOGIC = 0,
    OSK_VPI_KIND_REAL = 1,
    OSK_VPI_KIND_INTEGER = 2,
    OSK_VPI_KIND_EVENT = 3
};
/* Flags of variables. */
enum { OSK_VPI_FLAG_SIGNED = 1, OSK_VPI_FLAG_RANGE = 2 };

/* Why the simulator stopped. */
enum {
    OSK_VPI_STOP_START = 0, /* ready at time 0 */
    OSK_VPI_STOP_TIME = 1,  /* a run for a time reached it */
    OSK_VPI_STOP_BREAK = 2, /* a break */
    OSK_VPI_STOP_TASK = 3   /* the design called $stop */
};

enum { OSK_VPI_RUN_FOR = 'r', OSK_VPI_RUN_ALL = 'a', OSK_VPI_FINISH = 'q' };
