/*
 * Turns a module on disk into a callable drawing function: the running program's folder gives two
 * candidate paths, the first that exists is opened, and the drawing symbol is looked up in it.
 * Each way out without a function returns null and puts the reason in *error. Without
 * ZUNT_PLOT_MODULE_DIR the search is compiled out.
 */
#include "cli/plot_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#ifdef ZUNT_PLOT_MODULE_DIR
namespace {

// zunt-cli's own folder, from the kernel's link (not argv[0], which a shell
// or a symbolic link may have chosen).
std::string OwnFolder()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    // readlink writes no terminating zero, so the string is built from the returned length.
    std::string exe(path, (size_t)n);
    size_t slash = exe.rfind('/');
    // "/usr/bin/zunt-cli" gives "/usr/bin"; "/zunt-cli" gives "/", since cutting at slash 0 would
    // leave an empty name.
    return slash == std::string::npos ? "." : slash == 0 ? "/" : exe.substr(0, slash);
}

}  // namespace
#endif

DrawBitratePixelsFunction LoadBitratePlot(std::string *error)
{
#ifdef ZUNT_PLOT_MODULE_DIR
    std::string folder = OwnFolder();
    std::string places[] = {folder + "/" + kBitratePlotModule,
                            folder + "/" ZUNT_PLOT_MODULE_DIR "/" + kBitratePlotModule};
    for (const std::string &place : places) {
        // Only absence moves on to the next place; a module that is there but does not load ends
        // the search with its own reason.
        if (access(place.c_str(), F_OK) != 0)
            continue;
        void *module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char *why = dlerror();
            *error = "cannot load the plot (" + std::string(why ? why : place) + "): --png is not available";
            return nullptr;
        }
        // Stays loaded until the program ends: Qt's application object
        // lives in it.
        if (auto draw = (DrawBitratePixelsFunction)dlsym(module, kDrawBitratePixelsName))
            return draw;
        *error = place + " is not zunt-cli's plot: --png is not available";
        return nullptr;
    }
    *error = std::string("the plot (") + kBitratePlotModule + ") is not installed beside zunt-cli nor in " +
             places[1].substr(0, places[1].rfind('/')) + ": --png is not available";
    return nullptr;
#else
    *error = "this build has no plot (built without Qt): --png is not available";
    return nullptr;
#endif
}
