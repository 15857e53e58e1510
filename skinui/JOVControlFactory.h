// Which window class a skin element's TYPE makes. The engine's own controls
// are the built-in types (JOVBuiltinControls.h); an application or a pane
// registers further types, or its own class under a built-in name, on the
// factory its windows use.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CJOVWnd;
class CJOVSkinElement;

class CJOVControlFactory {
public:
    using Creator = std::function<std::unique_ptr<CJOVWnd>()>;
    // Makes the object for one element; may answer null to leave the
    // element to its TYPE.
    using ElementCreator = std::function<std::unique_ptr<CJOVWnd>(const CJOVSkinElement&)>;

    // `fallback` answers the types this factory has no registration for.
    explicit CJOVControlFactory(const CJOVControlFactory* fallback = nullptr)
        : fallback_(fallback) {}
    CJOVControlFactory(const CJOVControlFactory&) = delete;
    CJOVControlFactory& operator=(const CJOVControlFactory&) = delete;

    // Type names ignore case. A later registration of a name replaces the
    // earlier one; a registration here is always checked before the
    // fallback's, so it wins over a built-in type of the same name.
    void Register(std::wstring_view type, Creator creator);
    template <typename Control>
    void Register(std::wstring_view type) {
        Register(type, [] { return std::unique_ptr<CJOVWnd>(new Control()); });
    }
    // False when the name was not registered here.
    bool Unregister(std::wstring_view type);

    // What makes a window object for `type`: this factory's registration,
    // else its fallback's; null for a type that neither knows. The windows
    // call it (CJOVWnd::CreateControl), so the factory needs no window class.
    const Creator* Find(std::wstring_view type) const;

    // A class for the elements of one name, whatever their TYPE (names
    // ignore case; a later registration replaces the earlier one). A window
    // that makes its children by name asks FindByName before Find.
    void RegisterName(std::wstring_view name, ElementCreator creator);
    const ElementCreator* FindByName(std::wstring_view name) const;

private:
    struct Entry {
        std::wstring type;
        Creator creator;
    };
    struct NameEntry {
        std::wstring name;
        ElementCreator creator;
    };

    const CJOVControlFactory* fallback_;
    std::vector<Entry> entries_;
    std::vector<NameEntry> names_;
};
