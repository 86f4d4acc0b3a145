// The locale variables of a unit test of the Linux layer, put back after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Sets the locale variables and LANGUAGE (null: unset) and puts them back
// after; LC_CTYPE, which names the codeset, is unset unless given.
class LocaleTest : public testing::Test {
  protected:
    void TearDown() override {
        for (const auto &[name, value] : saved_) {
            if (value) {
                setenv(name, value->c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
    }

    void use_locale(const char *lc_all, const char *lc_messages, const char *lang,
                    const char *language = nullptr, const char *lc_ctype = nullptr) {
        const char *names[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE", "LC_CTYPE"};
        const char *values[] = {lc_all, lc_messages, lang, language, lc_ctype};
        for (int i = 0; i < 5; ++i) {
            if (saved_.size() < 5) {
                const char *old = std::getenv(names[i]);
                saved_.emplace_back(names[i], old != nullptr ? std::optional<std::string>(old)
                                                             : std::nullopt);
            }
            if (values[i] != nullptr) {
                setenv(names[i], values[i], 1);
            } else {
                unsetenv(names[i]);
            }
        }
    }

  private:
    std::vector<std::pair<const char *, std::optional<std::string>>> saved_;
};
