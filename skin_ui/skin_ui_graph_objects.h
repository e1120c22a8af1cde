// The objects graph elements publish ("<id>.<property>", each only when the
// skin refers to it): switches, counts and extra pixels over a widget's
// getters and setters. Shared by the graph and 3D element handlers.
#pragma once

#include <functional>
#include <string>

#include "core/containers/named_attributes.h"
#include "core/events/event_provider.h"

namespace Orrin::AppEngine {

class CSkinUIElementsHandler;

struct SGraphObject
{
    enum EAttributes
    {
        kNoAttributes,
        // "<key>.<metadata>".
        kMetadata,
        // "<key>.min", ".max", ".default" and the metadata.
        kSubParam,
    };

    std::string property;
    unsigned type = 0;
    double min = 0.0;
    double max = 1.0;
    // The value texts ("a;b"); null: whole numbers.
    const char* texts = nullptr;
    EAttributes attributes = kNoAttributes;
    std::string key;
    std::function<double()> get;
    // Null: read-only. Never handed NaN.
    std::function<void(double)> set;
    Core::IEventProvider* event = nullptr;
};

// Publishes the object when the element has an id and the skin refers to
// it; its default is the value now. False when the model or the metadata
// refused it.
bool PublishGraphObject(CSkinUIElementsHandler& handler, const Containers::IConstNamedAttributes& attributes,
                        const SGraphObject& object);

// A read-write boolean whose value texts are `texts`, with the metadata of
// `key`.
SGraphObject GraphSwitch(const std::string& property, const char* texts, const std::string& key,
                         std::function<bool()> get, std::function<void(bool)> set, Core::IEventProvider* event);

// "<id>.x_extra_pixels" and "<id>.y_extra_pixels": read-only, integer,
// 0 to 2147483647, re-read on `event`.
SGraphObject GraphExtraPixels(const char* property, std::function<double()> get, Core::IEventProvider& event);
bool PublishExtraPixels(CSkinUIElementsHandler& handler, const Containers::IConstNamedAttributes& attributes,
                        std::function<double()> x, std::function<double()> y, Core::IEventProvider& event);

} // namespace Orrin::AppEngine
