// The directory set-up of a load and the DN context test shared by the LDIF, CSV and XML
// readers.

#include <array>
#include <string>
#include <string_view>

#include "base/letter_case.h"
#include "base/text.h"
#include "loading/load_session.h"
#include "loading/readers.h"

namespace qav {

namespace {

// The squeezed form of a DN or context: upper case (the Latin letters of UTF-8 too) with
// every blank and TAB left out, so "cn=Ann Lee, ou=People" and "CN=ANNLEE,OU=PEOPLE" are the same.
constexpr std::array<char, 256> MakeUpperTable() {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        t[static_cast<std::size_t>(c)] =
            static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return t;
}
constexpr std::array<char, 256> kUpper = MakeUpperTable();

bool IsBlankChar(char c) {
    return c == ' ' || c == '\t';
}

// Writes the squeezed `text` to `out` (room for text.size() bytes); returns its length,
// with kNotAscii set when a byte is not ASCII.
constexpr std::size_t kNotAscii = std::size_t{1} << 63;
std::size_t Squeeze(std::string_view text, char* out) {
    char* const start = out;
    unsigned high = 0;
    for (char c : text) {
        if (IsBlankChar(c)) continue;
        high |= static_cast<unsigned char>(c);
        *out++ = kUpper[static_cast<unsigned char>(c)];
    }
    return static_cast<std::size_t>(out - start) | (high >= 0x80 ? kNotAscii : 0);
}

void AssignSqueezed(std::string& out, std::string_view text) {
    // Most DNs fit the stack buffer: squeezed there, they are copied once.
    char buf[256];
    std::size_t squeezed = 0;
    if (text.size() <= sizeof buf) {
        squeezed = Squeeze(text, buf);
        out.assign(buf, squeezed & ~kNotAscii);
    } else {
        out.resize(text.size());
        squeezed = Squeeze(text, out.data());
        out.resize(squeezed & ~kNotAscii);
    }
    // Accented letters of a DN ("ou=Société") compare in any case as ASCII ones do; the
    // length stays, so this is done in place.
    if ((squeezed & kNotAscii) != 0) UpperUtf8To(out, out.data());
}

// A configured context as it is compared. Its blanks go too: the DN loses its own, so a
// context such as "ou=Sales Team,dc=x" or "ou=people, dc=x" could never match otherwise.
std::string ContextKey(std::string_view configured) {
    std::string out;
    if (!IsNullValue(configured)) AssignSqueezed(out, configured);
    return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// A parent context against a configured one: equal lengths must be equal; a longer
// parent must contain the context (any depth below it); a shorter one must occur in it.
bool ContextMatches(std::string_view current, std::string_view configured) {
    if (current.size() == configured.size()) return current == configured;
    if (current.size() > configured.size()) {
        return current.find(configured) != std::string_view::npos;
    }
    return configured.find(current) != std::string_view::npos;
}

bool InScope(LoadSession& s, std::string_view dn) {
    xMemLoadVarR& v = s.v;
    if (IsNullValue(dn)) return true;
    // Only the entries of people: their relative name is a cn or a uid, after "DN:" (an
    // LDIF DN line) or bare (a CSV or XML DN field; the bare uid form is that of
    // directories that name people by uid). The first 8 squeezed bytes decide.
    char head[8];
    std::size_t n = 0;
    for (std::size_t i = 0; i < dn.size() && n < sizeof head; ++i) {
        if (!IsBlankChar(dn[i])) head[n++] = kUpper[static_cast<unsigned char>(dn[i])];
    }
    const std::string_view h(head, n);
    if (!StartsWith(h, "DN:CN=") && !StartsWith(h, "DN:UID=") && !StartsWith(h, "CN=") &&
        !StartsWith(h, "UID=")) {
        return false;
    }
    if (v.SearchContext.empty() && v.InactiveSearchContext.empty()) return true;

    // The parent context: the squeezed text after the first ",", "-1" when there is none
    // (blanks never hold a ",", so the original DN's first "," is the one).
    const std::size_t comma = dn.find(',');
    if (comma != std::string_view::npos) AssignSqueezed(v.CurrentContext, dn.substr(comma + 1));
    if (comma == std::string_view::npos || v.CurrentContext.empty()) v.CurrentContext = "-1";

    const bool inactiveSet = !IsNullValue(v.InactiveSearchContext);
    bool in = false;
    // Below the inactive context an account is out of scope, even inside the user context,
    // unless inactive identities are included.
    if (!inactiveSet || v.CurrentContext.find(v.InactiveSearchContext) == std::string::npos) {
        in = IsNullValue(v.SearchContext) || ContextMatches(v.CurrentContext, v.SearchContext);
    }
    if (!in && inactiveSet && s.settings.includeInactive) {
        in = ContextMatches(v.CurrentContext, v.InactiveSearchContext);
    }
    return in;
}

}  // namespace

void DirectorySetUp(LoadSession& s) {
    const EntityR& ent = s.project.ent;
    const auto k = static_cast<std::size_t>(s.app);
    xMemLoadVarR& v = s.v;

    v.xSystemType = "LDAP";
    const std::string_view user = ent.EntityLDAPUserContext[k].view();
    const std::string_view base = ent.EntityLDAPbaseContext[k].view();
    v.SearchContext = ContextKey(!IsNullValue(user) ? user : base);
    v.InactiveSearchContext = ContextKey(ent.EntityLDAPinactiveContext[k].view());

    const std::string_view objClass = ent.EntityLDAPobjClass[k].view();
    v.ObjClassFilter.clear();
    if (!IsNullValue(objClass)) {
        v.ObjClassFilter = s.settings.ldifVer1 ? "OBJECTCLASS=" : "OBJECTCLASS: ";
        v.ObjClassFilter += UpperAscii(objClass);
    }

    std::string names;
    bool first = true;
    for (const EntSchemaR& row : s.project.schema[k]) {
        if (!first) names += '|';
        first = false;
        names += row.attrName.view();
    }
    s.exportCopy.writeLine(names);
}

bool DnInScope(LoadSession& s, std::string_view dn) {
    s.v.xAttrContextInscope = InScope(s, dn);
    return s.v.xAttrContextInscope;
}

}  // namespace qav
