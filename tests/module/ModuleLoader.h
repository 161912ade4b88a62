#pragma once

#include "module/ModuleExports.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>

// ZNmPrgse.so opened with dlopen and its entry points resolved by name, as
// a host binds to them. The library stays loaded until the program ends:
// unloading it is not what these tests are about.
struct ModuleLoader
{
    void *handle = nullptr;

    ModuleLoader()
    {
        handle = dlopen(ZNM_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            ADD_FAILURE() << "dlopen: " << dlerror();
    }

    template <class F> F Entry(const char *name) const
    {
        void *symbol = handle ? dlsym(handle, name) : nullptr;
        if (!symbol)
            ADD_FAILURE() << "no entry point " << name;
        return reinterpret_cast<F>(symbol);
    }
};
