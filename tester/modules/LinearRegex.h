// A regular-expression matcher that runs in time linear in the text and
// without recursion on it: the pattern becomes a Thompson automaton that is
// walked one character at a time. Enough of the ECMAScript syntax for the
// tester's own fixed patterns: literals, ".", "\x" escapes, bracket
// expressions with ranges (and "^" negation), groups, "|", "?", "*", "+",
// "{m}", "{m,}", "{m,n}", and "^"/"$" at the ends. A match is always the
// whole text. A backtracking engine takes exponential time on texts such
// as "aaaa...#" against nested repetitions like "([a-z]+.)*".
#pragma once

#include <string>
#include <vector>

namespace tester {

class LinearRegex {
public:
    // False when the pattern uses anything outside the syntax above; the
    // regex then matches nothing.
    bool Compile(const std::wstring& pattern);
    bool FullMatch(const std::wstring& text) const;
    std::size_t StateCount() const { return states_.size(); }

    struct Range {
        wchar_t low;
        wchar_t high;
    };
    struct CharSet {
        bool any = false;
        bool negated = false;
        std::vector<Range> ranges;
        bool Contains(wchar_t c) const;
    };

private:
    struct State {
        enum Kind { Char, Split, Match } kind = Split;
        int set = -1;           // Char: index into sets_
        std::vector<int> next;  // Char: one; Split: any number
    };

    std::vector<State> states_;
    std::vector<CharSet> sets_;
    int start_ = -1;

    friend struct LinearRegexBuilder;
};

}  // namespace tester
