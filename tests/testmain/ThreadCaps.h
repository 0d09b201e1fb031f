#pragma once
// Capabilities taken from this thread's effective set for a while (they stay permitted, so
// they come back): root then writes as a user does, refused a folder it may not change
// (CAP_DAC_OVERRIDE) or a file it may not give away (CAP_CHOWN). Only this thread is changed.
#include <initializer_list>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class TThreadCapsDropped {
public:
    explicit TThreadCapsDropped(std::initializer_list<int> Caps)
    {
        if (::syscall(SYS_capget, &fHead, fSaved) != 0) return;
        __user_cap_data_struct now[2] = {fSaved[0], fSaved[1]};
        for (const int c : Caps) {
            if (!(now[c / 32].effective & (1u << (c % 32)))) return;   // not had to begin with
            now[c / 32].effective &= ~(1u << (c % 32));
        }
        fDropped = ::syscall(SYS_capset, &fHead, now) == 0;
    }
    ~TThreadCapsDropped()
    {
        if (fDropped) ::syscall(SYS_capset, &fHead, fSaved);
    }
    TThreadCapsDropped(const TThreadCapsDropped&) = delete;
    TThreadCapsDropped& operator=(const TThreadCapsDropped&) = delete;
    // False when the thread did not have them (not root): the case cannot be made here.
    bool Dropped() const { return fDropped; }

private:
    __user_cap_header_struct fHead{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct fSaved[2]{};
    bool fDropped = false;
};
