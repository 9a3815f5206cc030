// Running the tests as root: a thread's file accesses checked as an ordinary
// user's.
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

// Run as root, this thread's file accesses are checked as an ordinary user's
// for the object's lifetime, so that a file of mode 000 cannot be read (root
// reads everything otherwise). Other threads keep their rights.
class WithoutFileOverride {
public:
    WithoutFileOverride() : previous_(geteuid() == 0 ? setfsuid(65534) : -1) {}
    ~WithoutFileOverride()
    {
        if (previous_ >= 0)
            setfsuid(previous_);
    }
    WithoutFileOverride(const WithoutFileOverride&) = delete;
    WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

private:
    int previous_;
};
