/*
 * Fills a FeedConfig from the application configuration elements under the skin root, and maps the
 * advertisement model text to a provider. Each field is read on its own, so an element that is
 * absent leaves only that field at the default given in the struct.
 */
#include "FeedConfig.h"

#include "FastConfig.h"
#include "HostProtocol.h"
#include "JOVSkinElement.h"

namespace plugin {

namespace {

constexpr auto Find = AppConfigElement;
constexpr auto Value = AppConfigValue;

}  // namespace

// The comparison ignores ASCII case: "1" selects no provider, "2" selects Cnzz, and any other text
// falls through to Pl.
AdProvider ProviderFor(std::wstring_view adModel) {
    if (EqualsNoCase(adModel, L"1")) {
        return AdProvider::None;
    }
    if (EqualsNoCase(adModel, L"2")) {
        return AdProvider::Cnzz;
    }
    return AdProvider::Pl;
}

FeedConfig ReadFeedConfig(const CJOVSkinElement* root) {
    FeedConfig config;
    // Without this element contentSource keeps its default of 1. WToI takes only the leading
    // integer of VALUE.
    if (const CJOVSkinElement* source = Find(root, L"Fast_ContentSource")) {
        config.contentSource = WToI(source->GetString(L"VALUE"));
    }
    config.contentUrl = Value(root, L"FAST_Content_Url");
    config.contentUrlPl = Value(root, L"FAST_Content_Url_PL");
    if (const CJOVSkinElement* ads = Find(root, L"FAST_Content_ADS")) {
        // ADITEM children are read in order. A repeated ID overwrites the earlier MODULE, so the
        // last one wins.
        for (const CJOVSkinElement* item = ads->FirstChild(L"ADITEM"); item;
             item = item->NextSibling(L"ADITEM")) {
            config.contentMap[item->GetString(L"ID")] = item->GetString(L"MODULE");
        }
    }
    config.adModel = Value(root, L"Fast_ADModel");
    config.cnzzInfoUrl = Value(root, L"FAST_CNZZ_InfoUrl");
    config.cnzzStatUrl = Value(root, L"FAST_CNZZ_StatlUrl");
    config.cnzzHeaders = Value(root, L"FAST_CNZZ_HeadRefrere");
    config.plAdInfoUrl = Value(root, L"FAST_PL_ADInfoUrl");
    // The has- flags record that the element exists, apart from whether its attributes are empty.
    if (const CJOVSkinElement* pages = Find(root, L"FAST_SHHZ_ADINFO")) {
        config.hasPages = true;
        config.pageUrl = pages->GetString(L"URL");
        config.pageIds = pages->GetString(L"VALUE");
    }
    if (const CJOVSkinElement* beacon = Find(root, L"FAST_Linezing_Url")) {
        config.hasBeacon = true;
        config.beaconUrl = beacon->GetString(L"VALUE");
    }
    return config;
}

}  // namespace plugin
