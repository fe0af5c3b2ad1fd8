#include "jucequorvellib/src/dialogs/ISamplesManager.h"

namespace Quorvel::JuceQuorvelLib {

ISamplesManager::~ISamplesManager()
{
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        listener->SamplesManagerDestroyed(this);
    mListeners.clear();
}

void ISamplesManager::NotifySampleStatus(std::int32_t sampleIndex, std::int32_t status, const std::string& path)
{
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->SampleStatusChanged(sampleIndex, status, path);
}

} // namespace Quorvel::JuceQuorvelLib
