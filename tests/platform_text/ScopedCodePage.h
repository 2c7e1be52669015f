#pragma once
// Sets the process's ANSI code page for one test and puts the old one back.

#include "platform/text/CodePage.h"

class ScopedCodePage {
public:
    explicit ScopedCodePage(unsigned codePage) : m_old(GetAnsiCodePage()) {
        SetAnsiCodePage(codePage);
    }
    ~ScopedCodePage() { SetAnsiCodePage(m_old); }
    ScopedCodePage(const ScopedCodePage&) = delete;
    ScopedCodePage& operator=(const ScopedCodePage&) = delete;

private:
    unsigned m_old;
};
