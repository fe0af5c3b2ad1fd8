#pragma once

namespace Quorvel::WrapperLib {

// Keeps the process-wide GUI runtime (JUCE's message manager and its message thread) alive while
// any controller exists: the first constructed controller starts it, the last destroyed one shuts
// it down. Construction and destruction happen on the host's main thread.
//
// The message thread is a private dispatch thread of the plug-in until the host's UI thread takes
// over (a host that offers its run loop pumps JUCE from that thread: AdoptCallingThread). When the
// process already runs JUCE, its message thread is used and left alone.
class BaseControllerInitFirst
{
public:
    BaseControllerInitFirst();
    ~BaseControllerInitFirst();
    BaseControllerInitFirst(const BaseControllerInitFirst&) = delete;
    BaseControllerInitFirst& operator=(const BaseControllerInitFirst&) = delete;

    static int GetUserCount();
    // Whether the plug-in runs the message loop on its own thread.
    static bool HasPrivateMessageThread();
    // Stops the private dispatch thread and makes the calling thread the message thread.
    static void AdoptCallingThread();
    // A host run loop stopped serving: the private dispatch thread takes the message loop back
    // (only when the plug-in started the runtime itself).
    static void ResumePrivateThread();
    // The plug-in started JUCE's runtime itself (no JUCE application around it).
    static bool OwnsRuntime();
};

} // namespace Quorvel::WrapperLib
