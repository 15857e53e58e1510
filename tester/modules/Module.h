// The base of every module of the tester: a numbered unit of work that either
// sends one server command and decodes its reply, or runs worker threads of
// its own. The module manager owns the modules.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <pugixml.hpp>

class CModuleManager;

enum ModuleResult : int {
    RESULT_NONE = 0,
    RESULT_OK = 1,
    RESULT_OK_GUEST = 2,
    RESULT_AUTH_FAIL = 3,
    RESULT_NO_RECORD = 4,
    RESULT_REGION_NULL = 5,
    RESULT_SYSTEM_BUSY = 6,
    RESULT_OTHER = 7,
    RESULT_IN_PROGRESS = 8,
};

// Module ids; 20 means "no module" (no successor).
enum ModuleId : int {
    MODULE_USER_AUTH_MODE = 1,
    MODULE_AUTHENTICATION = 2,
    MODULE_ENVIRONMENT_REPORT = 5,
    MODULE_ALL_SPEED_NODES = 6,
    MODULE_SPEED_TEST_NODES = 7,
    MODULE_DOWNLOAD_TEST = 8,
    MODULE_POST_RESULT = 9,
    MODULE_STANDARD_RATE = 10,
    MODULE_DEFAULT_WEBSITES = 11,
    MODULE_SAVE_HTTP_RESULT = 12,
    MODULE_HTTP_SPEED_LEVEL = 13,
    MODULE_SPEED_BACKGROUND = 14,
    MODULE_LAN_SCAN = 15,
    MODULE_NETWORK_CONNECTION = 16,
    MODULE_SERVER_BUSY = 17,
    MODULE_ALL_NODES_TEST = 18,
    MODULE_WEBSITE_TEST = 19,
    MODULE_NONE = 20,
};

enum class ModuleKind { None, Request, Thread, State };

// What one reply carried, decoded into an object of its own. Modules that
// read fields of their own derive from it.
struct ModuleReply {
    virtual ~ModuleReply() = default;
    bool parsed = false;  // the reply was an XML document
    std::wstring result;
    int code = RESULT_NONE;
    std::wstring desc;
};

// How the module of an id does its work (None for ids without a module).
ModuleKind KindOfModule(int id);

class IModule {
public:
    IModule() = default;
    IModule(const IModule&) = delete;
    IModule& operator=(const IModule&) = delete;

    virtual ~IModule() = default;
    virtual int GetModuleId() const = 0;
    // The module that receives this module's reply and is handed to the window.
    virtual int GetResultTargetId() const { return GetModuleId(); }
    // The module to start when this one ends with code 1 or 2.
    virtual int GetNextModuleId() const { return MODULE_NONE; }
    virtual void Reset();
    // Request-driven: the full command URL. Thread-driven: starts the work
    // and returns an empty string.
    virtual std::wstring GetRequestUrl() = 0;
    virtual std::wstring GetRequestBody() = 0;
    // Decodes a UTF-8 XML reply ("result", "resultDesc", then the class's
    // own fields) without touching the module, so a request thread can do it
    // while the window reads the module. Null or not XML: code 0.
    virtual std::unique_ptr<ModuleReply> ReadReply(const char* reply) const;
    // Replaces the results by those of a reply that this module's ReadReply
    // made (Reset first). Runs on the thread that reads the module.
    virtual void ApplyReply(const ModuleReply& reply);
    // Both at once; false when the reply was null or not XML (code 0).
    bool ParseReply(const char* reply);
    // Stops the module's worker threads and waits for them; after it returns
    // the module posts no event. Modules without workers have nothing to stop.
    virtual void StopWork() {}
    // Unused hook: thread-driven modules answer 0, request-driven ones throw.
    virtual int Execute(int argument) = 0;

    const std::wstring& GetResult() const { return result_; }
    int GetResultCode() const { return resultCode_; }
    const std::wstring& GetResultDesc() const { return resultDesc_; }
    CModuleManager* GetManager() const { return manager_; }
    void SetManager(CModuleManager* manager) { manager_ = manager; }

protected:
    void SetResultCode(int code) { resultCode_ = code; }
    // Fills the base fields of `reply` from `text`; the reply root, or null
    // when the text is null or not XML.
    static pugi::xml_node ReadReplyBase(const char* text, pugi::xml_document& doc,
                                        ModuleReply& reply);

private:
    std::wstring result_;
    // Thread-driven modules set it on their worker threads while the window
    // reads it.
    std::atomic<int> resultCode_{RESULT_NONE};
    std::wstring resultDesc_;
    CModuleManager* manager_ = nullptr;
};

// Base of the modules that send one server command.
class IRequestModule : public IModule {
public:
    int Execute(int argument) override;
};

// Base of the modules that run their own threads (and of module 17, which
// holds state only): no request, no reply.
class IThreadModule : public IModule {
public:
    std::wstring GetRequestUrl() override { return std::wstring(); }
    std::wstring GetRequestBody() override { return std::wstring(); }
    int Execute(int) override { return 0; }
};
