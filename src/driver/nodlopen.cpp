// The fully static program loads no shared library. The SQLite library it
// links can load extensions, which the program never asks for, through the
// C library's dlopen, of which a static link warns (it would need the
// shared libraries of the build's C library at run time). The link wraps
// the four calls (--wrap) so that these take their place in that program
// alone: every loading fails.
extern "C" {

void *__wrap_dlopen(const char *, int) {
    return nullptr;
}

void *__wrap_dlsym(void *, const char *) {
    return nullptr;
}

int __wrap_dlclose(void *) {
    return -1;
}

char *__wrap_dlerror() {
    static char why[] = "no shared library is loaded by the static program";
    return why;
}
}
