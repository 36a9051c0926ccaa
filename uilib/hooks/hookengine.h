#pragma once

// The process-wide inline hook engine: the entry of a function is overwritten with a jump to a
// replacement, and a trampoline (the function's first instructions moved elsewhere, then a jump
// back) still runs the original. It knows nothing of Qt. All operations serialise on one lock and
// may be called from any thread.

enum HookStatus : int {
    HookOk = 0,
    HookAlreadyInitialized = 1,
    HookNotInitialized = 2,
    HookAlreadyCreated = 3,
    HookNotCreated = 4,
    HookEnabled = 5,             // the hook is already enabled
    HookDisabled = 6,            // the hook is already disabled
    HookNotExecutable = 7,       // the target or the replacement is not executable memory
    HookUnsupportedFunction = 8, // the first instructions cannot be moved
    HookMemoryAllocation = 9,
    HookMemoryProtection = 10, // the patched bytes could not be made writable
};

int hookInitialize();
// Disables every hook, then frees all trampolines. On a failed disable the engine stays as it is.
int hookUninitialize();
// The hook starts disabled; on success *trampoline runs the unchanged target.
int hookCreate(void *target, void *replacement, void **trampoline);
// A null target enables or disables every hook.
int hookEnable(void *target);
int hookDisable(void *target);
