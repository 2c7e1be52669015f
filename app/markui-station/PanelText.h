#pragma once
// The console's panels speak the station's language: each sentence they say is written in
// English and in Chinese, with "{}" where the words of the moment go.

#include <initializer_list>
#include <string>

struct SPanelText {
    const char* en;
    const char* zh;
};

// The text in `lang` ("zh": Chinese; anything else: English), each "{}" replaced by the next of
// `words` in order.
std::string PanelText(const std::string& lang, const SPanelText& text,
                      std::initializer_list<std::string> words = {});
