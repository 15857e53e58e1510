// The content and advertisement switches and addresses under
// "ROOT/APPCONFIG" of the plug-in's skin, read once at start-up with the
// rest of the configuration. Absent elements give the defaults noted here.
#pragma once

#include <string>

#include "ContentFeed.h"

class CJOVSkinElement;

namespace plugin {

struct FeedConfig {
    int contentSource = 1;              // Fast_ContentSource VALUE (1 when absent)
    std::wstring contentUrl;            // FAST_Content_Url VALUE (no request when empty)
    std::wstring contentUrlPl;          // FAST_Content_Url_PL VALUE
    ContentPositionMap contentMap;      // FAST_Content_ADS/ADITEM: ID -> MODULE
    std::wstring adModel;               // Fast_ADModel VALUE ("" = the PL provider)
    std::wstring cnzzInfoUrl;           // FAST_CNZZ_InfoUrl VALUE
    std::wstring cnzzStatUrl;           // FAST_CNZZ_StatlUrl VALUE
    std::wstring cnzzHeaders;           // FAST_CNZZ_HeadRefrere VALUE, sent as it stands
    std::wstring plAdInfoUrl;           // FAST_PL_ADInfoUrl VALUE
    bool hasPages = false;              // FAST_SHHZ_ADINFO exists
    std::wstring pageUrl;               // its URL
    std::wstring pageIds;               // its VALUE: comma-separated identifiers
    bool hasBeacon = false;             // FAST_Linezing_Url exists
    std::wstring beaconUrl;             // its VALUE
};

// The advertisement provider chosen by Fast_ADModel.
enum class AdProvider { None, Cnzz, Pl };
AdProvider ProviderFor(std::wstring_view adModel);

FeedConfig ReadFeedConfig(const CJOVSkinElement* root);

}  // namespace plugin
