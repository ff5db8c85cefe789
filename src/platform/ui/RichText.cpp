// Two passes: tokenise into literal text and tag tokens, pair opening and closing tags strictly
// (a closing tag matches only the innermost open one), then emit runs, writing unpaired tags out
// as literal text.
#include "platform/ui/RichText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace hw {

namespace {

enum class TagKind { Bold, Italic, Color, Size };

// The raw views point into the text given to ParseRichText, so tokens must not outlive it. Only
// opening tags carry a color or size.
struct Token {
    enum class Type { Literal, Open, Close } type = Type::Literal;
    TagKind tag = TagKind::Bold;
    std::string_view raw;  // the characters as written
    std::optional<Color> color;
    float size = 0.0f;
    bool paired = false;
};

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes of non-ASCII text can be as plain char.
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view Unquote(std::string_view v) {
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

std::optional<float> ParseSize(std::string_view v) {
    float size = 0.0f;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), size);
    // The whole value must be a number, so "12px" fails at the 'p'. from_chars also accepts "inf"
    // and "nan", hence the isfinite test.
    if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(size) || size < 0.0f)
        return std::nullopt;
    return size;
}

// Reads the inside of "<...>" as a tag, or gives nothing when it is not one we know.
std::optional<Token> ReadTag(std::string_view inside) {
    Token t;
    bool closing = !inside.empty() && inside.front() == '/';
    std::string_view body = closing ? inside.substr(1) : inside;
    std::size_t eq = body.find('=');
    // With no '=' eq is npos, and substr then takes the whole body as the name.
    std::string name = Lower(body.substr(0, eq));
    static constexpr std::pair<std::string_view, TagKind> kNames[] = {
        {"b", TagKind::Bold}, {"i", TagKind::Italic}, {"color", TagKind::Color}, {"size", TagKind::Size}};
    auto known = std::find_if(std::begin(kNames), std::end(kNames), [&](auto& p) { return p.first == name; });
    if (known == std::end(kNames)) return std::nullopt;
    t.tag = known->second;
    bool takesValue = t.tag == TagKind::Color || t.tag == TagKind::Size;
    if (closing) {
        // A closing tag carries no value, so "</color=red>" is not a tag.
        if (eq != std::string_view::npos) return std::nullopt;
        t.type = Token::Type::Close;
        return t;
    }
    // Rejects both mismatches: a value where none belongs ("<b=1>") and a missing one ("<color>").
    if (takesValue != (eq != std::string_view::npos)) return std::nullopt;
    t.type = Token::Type::Open;
    if (!takesValue) return t;
    std::string_view value = Unquote(body.substr(eq + 1));
    if (t.tag == TagKind::Color) {
        t.color = ParseHtmlColor(value);
        if (!t.color) return std::nullopt;
    } else {
        std::optional<float> size = ParseSize(value);
        if (!size) return std::nullopt;
        t.size = *size;
    }
    return t;
}

// Between tags, `start` marks the first character not yet put in a token and `i` the place to
// search from. Only a recognised tag moves `start`, so rejected brackets stay inside the
// surrounding literal and no character is lost.
std::vector<Token> Tokenise(std::string_view text) {
    std::vector<Token> tokens;
    auto literal = [&](std::string_view s) {
        if (!s.empty()) tokens.push_back(Token{Token::Type::Literal, TagKind::Bold, s});
    };
    std::size_t start = 0;
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        std::size_t close = text.find('>', i + 1);
        if (close == std::string_view::npos) break;
        // A second '<' before the '>' means this one is plain text.
        std::size_t nextOpen = text.find('<', i + 1);
        // With no further '<' nextOpen is npos, which is larger than any position, so the test
        // fails as it should. For "a < b <i>" the search moves to the second '<' and "a < b "
        // becomes one literal.
        if (nextOpen < close) {
            i = nextOpen;
            continue;
        }
        std::optional<Token> tag = ReadTag(text.substr(i + 1, close - i - 1));
        if (!tag) {
            i = close + 1;
            continue;
        }
        literal(text.substr(start, i - start));
        tag->raw = text.substr(i, close - i + 1);
        tokens.push_back(*tag);
        start = i = close + 1;
    }
    literal(text.substr(start));
    return tokens;
}

// A closing tag that doesn't match the innermost open one is left unpaired and the stack stays as
// it was. In "<b><i>x</b></i>" only the <i> pair matches, giving a plain "<b>" followed by an
// italic "x</b>". A tag that is never closed also blocks those opened before it: "<b><i>x</b>"
// comes out entirely as typed.
void PairTags(std::vector<Token>& tokens) {
    std::vector<std::size_t> open;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        Token& t = tokens[k];
        if (t.type == Token::Type::Open) {
            open.push_back(k);
        } else if (t.type == Token::Type::Close && !open.empty() && tokens[open.back()].tag == t.tag) {
            t.paired = tokens[open.back()].paired = true;
            open.pop_back();
        }
    }
}

// Goes from the outermost tag inwards, so an inner colour or size replaces the outer one while
// bold and italic add up. Rebuilding from the whole stack is what brings the outer colour back
// when an inner tag closes.
TextRun StyleOf(const std::vector<const Token*>& stack) {
    TextRun style;
    for (const Token* t : stack) {
        switch (t->tag) {
            case TagKind::Bold:
                style.bold = true;
                break;
            case TagKind::Italic:
                style.italic = true;
                break;
            case TagKind::Color:
                style.color = t->color;
                break;
            case TagKind::Size:
                style.size = t->size;
                break;
        }
    }
    return style;
}

// Joins text onto the last run when the style is equal, which keeps neighbouring runs different:
// "a<b></b>c" yields the single run "ac". For an empty list the new run starts as a copy of
// `style`, whose text is empty, and so takes the joining branch.
void Append(std::vector<TextRun>& runs, const TextRun& style, std::string_view text) {
    if (text.empty()) return;
    TextRun& last = runs.empty() ? runs.emplace_back(style) : runs.back();
    bool sameStyle = last.color == style.color && last.bold == style.bold && last.italic == style.italic &&
                     last.size == style.size;
    if (sameStyle) {
        last.text += text;
    } else {
        // This may reallocate the list and leave `last` dangling, so the text is set through
        // back().
        runs.push_back(style);
        runs.back().text = std::string(text);
    }
}

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view text) {
    std::vector<Token> tokens = Tokenise(text);
    PairTags(tokens);
    std::vector<TextRun> runs;
    // Points into `tokens`, which must not grow from here on. Paired tags are properly nested, so
    // a paired closing tag always finds its own opening tag on top.
    std::vector<const Token*> stack;
    TextRun style;
    for (const Token& t : tokens) {
        if (t.type == Token::Type::Literal || !t.paired) {
            Append(runs, style, t.raw);
            continue;
        }
        if (t.type == Token::Type::Open)
            stack.push_back(&t);
        else
            stack.pop_back();
        style = StyleOf(stack);
    }
    return runs;
}

// Going through the full parse leaves unpaired tags in place, just as they are drawn: "a<b>" stays
// "a<b>".
std::string StripRichText(std::string_view text) {
    std::string out;
    for (const TextRun& run : ParseRichText(text)) out += run.text;
    return out;
}

}  // namespace hw
