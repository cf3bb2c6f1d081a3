// Seeing which web pages the library opens on Wine's real Windows, without a
// browser: catch_page.exe (beside the test program) is registered as the
// handler of http and https addresses, HKCR\http(s)\shell\open\command, and
// writes each address it is handed to a log. Both ways the library opens a page
// reach it: an address given to ShellExecuteA as the document, and explorer.exe
// started with the address as its parameter.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "scenarios/scenario.h"

namespace wstage {

class PageCatcher {
public:
    // Registers the catcher; the handlers it replaces come back at destruction.
    PageCatcher();
    ~PageCatcher();
    PageCatcher(const PageCatcher&) = delete;
    PageCatcher& operator=(const PageCatcher&) = delete;

    bool Ready() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    // Forgets every address caught so far.
    void Clear();
    // The addresses caught since Clear, in order of arrival, once `count` have
    // arrived (or more), or when timeout_ms has passed.
    std::vector<std::string> Wait(size_t count, DWORD timeout_ms) const;
    // What the scenario's call opened: waits until the pages it must open have
    // arrived, or, when it must open none, a few seconds for an entry that
    // starts programs (so a stray page has time to show).
    std::vector<std::string> WaitFor(const scn::Scenario& s) const;

private:
    struct Saved {
        std::string key;
        bool existed;
        std::string command;
    };
    std::vector<Saved> saved_;
    std::string log_;
    std::string error_;
};

// The addresses the expected shell calls hand the handler of web addresses: the
// document when it is one, or explorer.exe's parameter. Other calls hand none.
std::vector<std::string> PageAddresses(const std::vector<scn::ShellCall>& calls);

}  // namespace wstage
