/*
 * Compiles a small regular-expression dialect into a Thompson-style automaton and matches whole
 * texts against it in time linear in the text length. A recursive-descent builder parses the
 * pattern into a node tree and stores each character class in the regex's set table. It then emits
 * states back to front, so each state's successors already exist. FullMatch advances all live
 * states together, one step per character, following split states without consuming input, so no
 * backtracking occurs. Any parse or size error leaves the regex empty, and an empty regex matches
 * nothing.
 */
#include "modules/LinearRegex.h"

#include <climits>
#include <memory>

namespace tester {

// The any flag overrides everything; otherwise range membership is flipped by negated, so for
// "[^a-z]" the letter 'q' is in a range and is rejected.
bool LinearRegex::CharSet::Contains(wchar_t c) const {
    if (any) {
        return true;
    }
    bool in = false;
    for (const Range& r : ranges) {
        if (c >= r.low && c <= r.high) {
            in = true;
            break;
        }
    }
    return in != negated;
}

namespace {

// Parse tree node. Set refers to an index in the set table; Concat and Alt own any number of
// children. Repeat owns exactly one child with min..max copies, and Empty matches the empty
// string.
struct Node {
    enum Kind { Empty, Set, Concat, Alt, Repeat } kind = Empty;
    int set = -1;
    std::vector<std::unique_ptr<Node>> children;
    int min = 0;
    int max = 0;  // -1: unbounded
};

// Copies of a repeated group are made by compiling its node again; the
// bound keeps a pattern like "(a{1000}){1000}" from growing without limit.
constexpr std::size_t kMaxStates = 100000;
// The largest number accepted inside braces; "{1001}" fails.
constexpr int kMaxCount = 1000;

}  // namespace

// Holds the pattern, the read position and a sticky ok flag; once ok is false, parsing and
// emission stop, and Compile discards everything built.
struct LinearRegexBuilder {
    LinearRegex& re;
    const std::wstring& p;
    std::size_t pos = 0;
    bool ok = true;

    bool More() const { return pos < p.size(); }
    // Only called after More has confirmed a character is left.
    wchar_t Peek() const { return p[pos]; }

    int AddSet(LinearRegex::CharSet set) {
        re.sets_.push_back(std::move(set));
        // Returns the new set's index, which Set nodes and Char states refer to.
        return static_cast<int>(re.sets_.size() - 1);
    }

    // Returns an empty placeholder so callers can continue unwinding; the cleared ok flag makes
    // Compile reject the pattern.
    std::unique_ptr<Node> Fail() {
        ok = false;
        return std::make_unique<Node>();
    }

    // A single branch is returned as is; only a "|" creates an Alt, so "ab|c" gives
    // Alt(Concat(a,b), Concat(c)).
    std::unique_ptr<Node> ParseAlt() {
        auto first = ParseConcat();
        if (!More() || Peek() != L'|') {
            return first;
        }
        auto alt = std::make_unique<Node>();
        alt->kind = Node::Alt;
        alt->children.push_back(std::move(first));
        while (ok && More() && Peek() == L'|') {
            ++pos;
            alt->children.push_back(ParseConcat());
        }
        return alt;
    }

    std::unique_ptr<Node> ParseConcat() {
        auto cat = std::make_unique<Node>();
        cat->kind = Node::Concat;
        // Stops before "|" and ")" without consuming them, leaving them to ParseAlt and the group
        // parser; an empty branch gives an empty Concat that matches the empty string.
        while (ok && More() && Peek() != L'|' && Peek() != L')') {
            cat->children.push_back(ParseRepeat());
        }
        return cat;
    }

    bool ParseNumber(int& value) {
        if (!More() || Peek() < L'0' || Peek() > L'9') {
            return false;
        }
        value = 0;
        while (More() && Peek() >= L'0' && Peek() <= L'9') {
            // Checked after every digit, so the value cannot overflow: "1001" fails on its fourth
            // digit.
            value = value * 10 + (Peek() - L'0');
            if (value > kMaxCount) {
                return false;
            }
            ++pos;
        }
        return true;
    }

    std::unique_ptr<Node> ParseRepeat() {
        auto atom = ParseAtom();
        // Quantifiers stack: in "a?*" the Repeat made for "?" is wrapped in a Repeat for "*".
        while (ok && More()) {
            int min = 0;
            int max = 0;
            wchar_t c = Peek();
            if (c == L'?') {
                min = 0, max = 1;
                ++pos;
            } else if (c == L'*') {
                min = 0, max = -1;
                ++pos;
            } else if (c == L'+') {
                min = 1, max = -1;
                ++pos;
            } else if (c == L'{') {
                ++pos;
                if (!ParseNumber(min)) {
                    return Fail();
                }
                // "{n}" means exactly n. After a comma the upper bound is unbounded unless a
                // number follows, so "{2,}" gives 2..-1 and "{2,5}" gives 2..5, while "{5,2}"
                // fails.
                max = min;
                if (More() && Peek() == L',') {
                    ++pos;
                    max = -1;
                    if (More() && Peek() != L'}' && (!ParseNumber(max) || max < min)) {
                        return Fail();
                    }
                }
                if (!More() || Peek() != L'}') {
                    return Fail();
                }
                ++pos;
            } else {
                break;
            }
            auto rep = std::make_unique<Node>();
            rep->kind = Node::Repeat;
            rep->min = min;
            rep->max = max;
            rep->children.push_back(std::move(atom));
            atom = std::move(rep);
        }
        return atom;
    }

    std::unique_ptr<Node> SetNode(LinearRegex::CharSet set) {
        auto node = std::make_unique<Node>();
        node->kind = Node::Set;
        node->set = AddSet(std::move(set));
        return node;
    }

    std::unique_ptr<Node> ParseAtom() {
        // The caller has checked More, so at least one character is left.
        wchar_t c = Peek();
        ++pos;
        switch (c) {
            case L'(': {
                auto inner = ParseAlt();
                if (!More() || Peek() != L')') {
                    return Fail();
                }
                ++pos;
                return inner;
            }
            case L'[':
                return ParseBracket();
            case L'.': {
                LinearRegex::CharSet any;
                any.any = true;
                return SetNode(std::move(any));
            }
            case L'^':
                // Only at the very start: every match is of the whole text.
                return pos == 1 ? std::make_unique<Node>() : Fail();
            case L'$':
                // Accepted only as the pattern's last character; like "^", it adds an empty node
                // because a match always spans the whole text.
                return pos == p.size() ? std::make_unique<Node>() : Fail();
            case L')':
            case L'?':
            case L'*':
            case L'+':
            case L'{':
            case L'}':
            case L']':
                // A quantifier or closing bracket with nothing before it is an error.
                return Fail();
            case L'\\':
                if (!More()) {
                    return Fail();
                }
                c = Peek();
                ++pos;
                if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')) {
                    return Fail();  // class escapes and back-references are not supported
                }
                // Any other escaped character stands for itself, so "\." matches only a dot.
                [[fallthrough]];
            default: {
                LinearRegex::CharSet one;
                one.ranges.push_back({c, c});
                return SetNode(std::move(one));
            }
        }
    }

    // Reads one class member and allows an escaped punctuation character; returns false at the end
    // of the pattern or on a letter or digit escape.
    bool BracketChar(wchar_t& c) {
        if (!More()) {
            return false;
        }
        c = Peek();
        ++pos;
        if (c == L'\\') {
            if (!More()) {
                return false;
            }
            c = Peek();
            ++pos;
            if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')) {
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<Node> ParseBracket() {
        LinearRegex::CharSet set;
        if (More() && Peek() == L'^') {
            set.negated = true;
            ++pos;
        }
        bool first = true;
        // A "]" directly after "[" or "[^" is taken as a member, so "[]a]" holds "]" and "a".
        while (More() && (Peek() != L']' || first)) {
            first = false;
            wchar_t low = 0;
            if (!BracketChar(low)) {
                return Fail();
            }
            wchar_t high = low;
            // "a-z" is a range; a "-" first or last stands for itself.
            if (pos + 1 < p.size() && Peek() == L'-' && p[pos + 1] != L']') {
                ++pos;
                if (!BracketChar(high) || high < low) {
                    return Fail();
                }
            }
            set.ranges.push_back({low, high});
        }
        // Reaching the end of the pattern without a "]" is an error.
        if (!More()) {
            return Fail();
        }
        ++pos;  // ']'
        return SetNode(std::move(set));
    }

    int NewState(LinearRegex::State::Kind kind) {
        // The state is still added past the limit so returned indices stay valid; the cleared ok
        // flag then stops Emit and Compile.
        if (re.states_.size() >= kMaxStates) {
            ok = false;
        }
        re.states_.push_back(LinearRegex::State{kind, -1, {}});
        return static_cast<int>(re.states_.size() - 1);
    }

    // Emits the automaton of `node` in front of state `next`; returns its
    // entry state. Built back to front, so every target already exists.
    int Emit(const Node& node, int next) {
        if (!ok) {
            return next;
        }
        switch (node.kind) {
            case Node::Empty:
                return next;
            case Node::Set: {
                int s = NewState(LinearRegex::State::Char);
                re.states_[s].set = node.set;
                re.states_[s].next.push_back(next);
                return s;
            }
            case Node::Concat:
                for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
                    next = Emit(**it, next);
                }
                return next;
            case Node::Alt: {
                std::vector<int> entries;
                for (const auto& child : node.children) {
                    // Every branch continues into the same next state, and the split lists their
                    // entries in branch order.
                    entries.push_back(Emit(*child, next));
                }
                int s = NewState(LinearRegex::State::Split);
                re.states_[s].next = std::move(entries);
                return s;
            }
            case Node::Repeat: {
                const Node& body = *node.children.front();
                int tail = next;
                // With an unbounded max, a split loop is built whose first exit re-enters the body
                // and whose second leaves to next. The required copies are then put in front, so
                // "a+" becomes one "a" followed by that loop.
                if (node.max < 0) {
                    int loop = NewState(LinearRegex::State::Split);
                    int entry = Emit(body, loop);
                    if (!ok) {
                        return next;
                    }
                    re.states_[loop].next = {entry, next};
                    tail = loop;
                } else {
                    // Each of the max-min optional copies gets a split that may skip it; "a{1,3}"
                    // becomes one required "a" followed by two skippable ones.
                    for (int i = node.min; i < node.max && ok; ++i) {
                        int entry = Emit(body, tail);
                        int s = NewState(LinearRegex::State::Split);
                        if (!ok) {
                            return next;
                        }
                        re.states_[s].next = {entry, tail};
                        tail = s;
                    }
                }
                // Emitted last, so the required copies come first in the automaton; each copy is a
                // fresh emission of the body, which is why the state limit matters.
                for (int i = 0; i < node.min && ok; ++i) {
                    tail = Emit(body, tail);
                }
                return tail;
            }
        }
        return next;
    }
};

bool LinearRegex::Compile(const std::wstring& pattern) {
    states_.clear();
    sets_.clear();
    start_ = -1;
    LinearRegexBuilder b{*this, pattern};
    // An empty pattern becomes a single empty node, so it matches only the empty text.
    std::unique_ptr<Node> root = b.More() ? b.ParseAlt() : std::make_unique<Node>();
    if (b.ok && b.More()) {
        b.ok = false;  // an unmatched ")"
    }
    if (b.ok) {
        // The Match state is created first, and everything else is emitted in front of it.
        int match = b.NewState(State::Match);
        start_ = b.Emit(*root, match);
    }
    if (!b.ok) {
        states_.clear();
        sets_.clear();
        start_ = -1;
        return false;
    }
    return true;
}

bool LinearRegex::FullMatch(const std::wstring& text) const {
    // start_ is -1 after a failed compile or before any compile, so nothing matches.
    if (start_ < 0) {
        return false;
    }
    const std::size_t n = states_.size();
    std::vector<int> current;
    std::vector<int> following;
    // mark holds, for each state, the generation (text position) in which it was last added, so a
    // state enters a list at most once per step; SIZE_MAX means never added.
    std::vector<std::size_t> mark(n, SIZE_MAX);
    std::vector<int> stack;
    // Adds `from` and every state reachable from it without a character.
    auto close = [&](int from, std::vector<int>& into, std::size_t generation) {
        stack.push_back(from);
        while (!stack.empty()) {
            int s = stack.back();
            stack.pop_back();
            if (mark[s] == generation) {
                continue;
            }
            mark[s] = generation;
            if (states_[s].kind == State::Split) {
                for (auto it = states_[s].next.rbegin(); it != states_[s].next.rend(); ++it) {
                    stack.push_back(*it);
                }
            } else {
                // Only Char and Match states enter the lists; split states are passed through.
                into.push_back(s);
            }
        }
    };
    close(start_, current, 0);
    // Stops early once no state survives, for example when the first character fits no set.
    for (std::size_t i = 0; i < text.size() && !current.empty(); ++i) {
        following.clear();
        for (int s : current) {
            if (states_[s].kind == State::Char && sets_[states_[s].set].Contains(text[i])) {
                // Generation i + 1 keeps the marks for the next position apart from those of the
                // current one, which used generation i.
                close(states_[s].next.front(), following, i + 1);
            }
        }
        current.swap(following);
    }
    // A Match state counts only if it is live after the last character; one reached earlier is not
    // enough, which makes every match a whole-text match.
    for (int s : current) {
        if (states_[s].kind == State::Match) {
            return true;
        }
    }
    return false;
}

}  // namespace tester
