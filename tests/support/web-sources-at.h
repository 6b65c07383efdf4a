#pragma once

#include "online/web-sources.h"
#include "support/sandbox.h"

#include <cstdlib>
#include <string>

// Points every web source of the studio at one loopback server while the object lives, then
// back at the sandbox's closed port.
class WebSourcesAt
{
public:
    explicit WebSourcesAt(const std::string& baseUrl)
    {
        for (const auto& setting : webSourceSettings())
            ::setenv(setting.environmentVariable, baseUrl.c_str(), 1);
    }

    ~WebSourcesAt()
    {
        for (const auto& setting : webSourceSettings())
            ::setenv(setting.environmentVariable, sandbox::kClosedLoopbackUrl, 1);
    }

    WebSourcesAt(const WebSourcesAt&) = delete;
    WebSourcesAt& operator=(const WebSourcesAt&) = delete;
};
