#include "wrapperlib/src/QuorvelProcessor/PlugInHandlerFactory.h"

#include "wrapperlib/src/QuorvelProcessor/MultiPlugInHandler.h"

namespace Quorvel::WrapperLib {

std::unique_ptr<PlugInHandler> CreateHandlerForFactories(const std::string& name, std::int32_t instrumentId,
                                                         const FactoryPair& factories,
                                                         std::unique_ptr<PrePlugInHandler>& preHandlerHolder,
                                                         ITimingSink* timingSink)
{
    if (factories.mPreProcessorFactory == nullptr)
        return std::make_unique<PlugInHandler>(name, instrumentId, factories.mProcessorFactory, timingSink);

    auto handler = std::make_unique<MultiPlugInHandler>(name, instrumentId, factories.mProcessorFactory, timingSink);
    if (preHandlerHolder != nullptr)
    {
        handler->SetPreProcessorHandler(preHandlerHolder.get());
        return handler;
    }
    preHandlerHolder =
        std::make_unique<PrePlugInHandler>(name, instrumentId, factories.mPreProcessorFactory, timingSink);
    handler->SetPreProcessorHandler(preHandlerHolder.get());
    handler->SetPreProcessorActive(true);
    return handler;
}

} // namespace Quorvel::WrapperLib
