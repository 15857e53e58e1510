#include "JOVSkinDocument.h"

#include "SkinText.h"

using skinui::EqualsIgnoringCase;

// The single-pass skin reader. `current_` is the element that receives the
// next child or the next attribute; null at the top level.
class CJOVSkinReader {
public:
    CJOVSkinReader(CJOVSkinDocument& doc, std::wstring_view text) : doc_(doc), text_(text) {}

    void Run() {
        while (pos_ < text_.size()) {
            const wchar_t c = text_[pos_];
            if (c == L'<') {
                StartTag();
            } else {
                ++pos_;  // text between tags is ignored
            }
        }
    }

private:
    enum class Stop { kEnd, kOpen, kEmpty, kStray };

    wchar_t At(std::size_t i) const { return i < text_.size() ? text_[i] : L'\0'; }
    bool EmptyTagEndAt(std::size_t i) const { return At(i) == L'/' && At(i + 1) == L'>'; }

    // Whether the tag being read stops at the position: ">" opens the
    // element, "/>" closes it at once (both are passed), and "<" starts
    // another tag, leaving this one unfinished.
    bool AtTagBoundary(Stop& stop) {
        if (At(pos_) == L'>') {
            ++pos_;
            stop = Stop::kOpen;
            return true;
        }
        if (EmptyTagEndAt(pos_)) {
            pos_ += 2;
            stop = Stop::kEmpty;
            return true;
        }
        if (At(pos_) == L'<') {
            stop = Stop::kStray;
            return true;
        }
        return false;
    }

    // At a "<".
    void StartTag() {
        if (pos_ + 1 >= text_.size()) {
            pos_ = text_.size();  // a "<" ending the text starts nothing
            return;
        }
        if (text_[pos_ + 1] == L'/') {
            pos_ += 2;
            ClosingTag();
            return;
        }
        ++pos_;
        CJOVSkinElement* element = NewElement();
        if (text_[pos_] == L'!') {
            Comment(element);
            return;
        }
        switch (ReadName(element)) {
            case Stop::kOpen:
                element->open_ = true;
                return;
            case Stop::kEmpty:
                CloseCurrent();
                return;
            case Stop::kStray:
            case Stop::kEnd:
                return;
        }
    }

    // The name ends at a space, ">" or "/>"; a "<" inside it starts another
    // tag and leaves this one unfinished.
    Stop ReadName(CJOVSkinElement* element) {
        while (pos_ < text_.size()) {
            const wchar_t c = text_[pos_];
            if (c == L' ') {
                ++pos_;
                return ReadAttributes(element);
            }
            if (Stop stop = Stop::kEnd; AtTagBoundary(stop)) {
                return stop;
            }
            element->name_.push_back(c);
            ++pos_;
        }
        return Stop::kEnd;
    }

    Stop ReadAttributes(CJOVSkinElement* element) {
        // The declaration's attributes (and its closing "?") are not kept.
        const bool keep = !EqualsIgnoringCase(element->name_, L"?xml");
        std::wstring pending;
        while (pos_ < text_.size()) {
            const wchar_t c = text_[pos_];
            if (Stop stop = Stop::kEnd; AtTagBoundary(stop)) {
                return stop;
            }
            if (c != L'=') {
                pending.push_back(c);
                ++pos_;
                continue;
            }
            // "=" then one character taken as the opening quote, whatever it is.
            pos_ += 2;
            std::wstring value;
            const Stop stop = ReadValue(value);
            if (stop != Stop::kEnd) {
                return stop;  // a value cut by "<", ">" or "/>" is not kept
            }
            if (pos_ > text_.size()) {
                return Stop::kEnd;
            }
            if (keep) {
                element->attributes_.emplace_back(Trim(pending), std::move(value));
            }
            pending.clear();
        }
        return Stop::kEnd;
    }

    // Reads up to the closing double quote; kEnd means the value is complete
    // (or the text ended) and the position is past the quote.
    Stop ReadValue(std::wstring& value) {
        while (pos_ < text_.size()) {
            const wchar_t c = text_[pos_];
            if (c == L'"') {
                ++pos_;
                return Stop::kEnd;
            }
            if (Stop stop = Stop::kEnd; AtTagBoundary(stop)) {
                return stop;
            }
            if (c == L'\\' && (At(pos_ + 1) == L'n' || At(pos_ + 1) == L'N')) {
                value.push_back(L'\n');
                pos_ += 2;
                continue;
            }
            value.push_back(c);
            ++pos_;
        }
        // Unterminated value at the end of the text: nothing more follows.
        pos_ = text_.size() + 1;
        return Stop::kEnd;
    }

    static std::wstring Trim(const std::wstring& text) {
        auto space = [](wchar_t c) {
            return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
        };
        std::size_t begin = 0;
        std::size_t end = text.size();
        while (begin < end && space(text[begin])) ++begin;
        while (end > begin && space(text[end - 1])) --end;
        return text.substr(begin, end - begin);
    }

    // Everything up to a ">" preceded by "-" belongs to the comment's name.
    void Comment(CJOVSkinElement* element) {
        element->comment_ = true;
        while (pos_ < text_.size()) {
            const wchar_t c = text_[pos_];
            if (c == L'>' && pos_ > 0 && text_[pos_ - 1] == L'-') {
                ++pos_;
                CloseCurrent();
                return;
            }
            element->name_.push_back(c);
            ++pos_;
        }
    }

    // Its name is not compared: the ">" closes whatever element is current.
    // A "<" inside starts another tag and the closing tag is dropped.
    void ClosingTag() {
        while (pos_ < text_.size()) {
            const wchar_t c = text_[pos_];
            if (c == L'<') {
                return;
            }
            ++pos_;
            if (c == L'>') {
                CloseCurrent();
                return;
            }
        }
    }

    void CloseCurrent() {
        if (current_) {
            current_ = current_->parent_;
        }
    }

    CJOVSkinElement* NewElement() {
        doc_.elements_.emplace_back(new CJOVSkinElement());
        CJOVSkinElement* element = doc_.elements_.back().get();
        const bool comment = At(pos_) == L'!';
        if (current_ && current_->open_) {
            current_->AppendChild(element);
            // A comment never becomes the root: a note before or after the
            // skin's root element must not hide it.
            if (EqualsIgnoringCase(current_->name_, L"?xml") && !comment) {
                doc_.root_ = element;
                doc_.declaration_ = current_;
            }
        } else if (!doc_.root_ && !comment) {
            doc_.root_ = element;
        }
        current_ = element;
        return element;
    }

    CJOVSkinDocument& doc_;
    std::wstring_view text_;
    std::size_t pos_ = 0;
    CJOVSkinElement* current_ = nullptr;
};

bool CJOVSkinDocument::Parse(std::wstring_view text) {
    Clear();
    CJOVSkinReader(*this, text).Run();
    return root_ != nullptr;
}

void CJOVSkinDocument::Clear() {
    declaration_ = nullptr;
    root_ = nullptr;
    elements_.clear();
}

const CJOVSkinElement* CJOVSkinDocument::FindElement(std::wstring_view path) const {
    return root_ ? root_->FindPath(path) : nullptr;
}
