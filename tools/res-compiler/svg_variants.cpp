#include "tools/res-compiler/svg_variants.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace rescomp {

namespace {

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (const char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

std::string FormatNumber(double v) {
    if (std::fabs(v - std::round(v)) < 1e-9)
        return std::to_string(static_cast<long long>(std::llround(v)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    return s;
}

// Arithmetic over numbers and numeric variables: + - * / and parentheses.
class Expr {
public:
    Expr(const std::string& text, const std::map<std::string, std::string>& vars, int depth = 0)
        : m_text(text), m_vars(vars), m_depth(depth) {
        if (depth > 8)
            throw std::runtime_error("parameters refer to each other: " + text);
    }

    double Evaluate() {
        const double v = Sum();
        Skip();
        if (m_pos != m_text.size())
            throw std::runtime_error("bad expression: " + m_text);
        return v;
    }

private:
    void Skip() {
        while (m_pos < m_text.size() && m_text[m_pos] == ' ')
            ++m_pos;
    }
    double Sum() {
        double v = Product();
        for (;;) {
            Skip();
            if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-')) {
                const char op = m_text[m_pos++];
                const double r = Product();
                v = op == '+' ? v + r : v - r;
            } else {
                return v;
            }
        }
    }
    double Product() {
        double v = Atom();
        for (;;) {
            Skip();
            if (m_pos < m_text.size() && (m_text[m_pos] == '*' || m_text[m_pos] == '/')) {
                const char op = m_text[m_pos++];
                const double r = Atom();
                if (op == '/' && r == 0)
                    throw std::runtime_error("division by zero: " + m_text);
                v = op == '*' ? v * r : v / r;
            } else {
                return v;
            }
        }
    }
    double Atom() {
        Skip();
        if (m_pos >= m_text.size())
            throw std::runtime_error("bad expression: " + m_text);
        const char c = m_text[m_pos];
        if (c == '(') {
            ++m_pos;
            const double v = Sum();
            Skip();
            if (m_pos >= m_text.size() || m_text[m_pos] != ')')
                throw std::runtime_error("missing ) in " + m_text);
            ++m_pos;
            return v;
        }
        if (c == '-') {
            ++m_pos;
            return -Atom();
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            size_t used = 0;
            const double v = std::stod(m_text.substr(m_pos), &used);
            m_pos += used;
            return v;
        }
        size_t end = m_pos;
        while (end < m_text.size() &&
               (std::isalnum(static_cast<unsigned char>(m_text[end])) || m_text[end] == '_'))
            ++end;
        const std::string name = m_text.substr(m_pos, end - m_pos);
        if (name.empty())
            throw std::runtime_error("bad expression: " + m_text);
        m_pos = end;
        if (name == "min" || name == "max") {
            Skip();
            if (m_pos >= m_text.size() || m_text[m_pos] != '(')
                throw std::runtime_error("missing ( after " + name);
            ++m_pos;
            const double a = Sum();
            Skip();
            if (m_pos >= m_text.size() || m_text[m_pos] != ',')
                throw std::runtime_error("missing , in " + m_text);
            ++m_pos;
            const double b = Sum();
            Skip();
            if (m_pos >= m_text.size() || m_text[m_pos] != ')')
                throw std::runtime_error("missing ) in " + m_text);
            ++m_pos;
            return name == "min" ? std::min(a, b) : std::max(a, b);
        }
        const auto it = m_vars.find(name);
        if (it == m_vars.end())
            throw std::runtime_error("unknown parameter " + name + " in " + m_text);
        if (!it->second.empty() && it->second[0] == '=') {
            const std::string sub = it->second.substr(1);
            return Expr(sub, m_vars, m_depth + 1).Evaluate();
        }
        try {
            size_t used = 0;
            const double v = std::stod(it->second, &used);
            if (used == it->second.size())
                return v;
        } catch (const std::exception&) {
        }
        throw std::runtime_error("parameter " + name + " is not a number: " + it->second);
    }

    const std::string& m_text;
    const std::map<std::string, std::string>& m_vars;
    int m_depth = 0;
    size_t m_pos = 0;
};

// "<!-- defaults: a=1 b=2 -->" of a template.
std::map<std::string, std::string> TemplateDefaults(const std::string& text) {
    std::map<std::string, std::string> defaults;
    const size_t at = text.find("defaults:");
    if (at == std::string::npos)
        return defaults;
    const size_t end = text.find("-->", at);
    for (const std::string& w : Words(text.substr(at + 9, end - at - 9))) {
        const size_t eq = w.find('=');
        if (eq != std::string::npos)
            defaults[w.substr(0, eq)] = w.substr(eq + 1);
    }
    return defaults;
}

// The template without its leading comments.
std::string TemplateBody(const std::string& text) {
    size_t pos = 0;
    for (;;) {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        if (text.compare(pos, 4, "<!--") != 0)
            return text.substr(pos);
        const size_t end = text.find("-->", pos);
        if (end == std::string::npos)
            return std::string();
        pos = end + 3;
    }
}

std::map<std::string, std::string> StateVars(const ImageRow& row, int state,
                                             const std::map<std::string, std::string>& defaults) {
    std::map<std::string, std::string> vars;
    for (const auto& [key, value] : defaults) {
        const std::vector<std::string> values = Split(value, '|');
        vars[key] = values[std::min<size_t>(state, values.size() - 1)];
    }
    for (const auto& [key, values] : row.params)
        vars[key] = values[std::min<size_t>(state, values.size() - 1)];
    vars["w"] = std::to_string(row.width);
    vars["h"] = std::to_string(row.height);
    vars["i"] = std::to_string(state);
    vars["n"] = std::to_string(row.states);
    vars["id"] = row.name + "_" + std::to_string(state);
    return vars;
}

}  // namespace

std::string FillTemplate(const std::string& text, const std::map<std::string, std::string>& vars,
                         const SourceReader& read, int depth) {
    if (depth > 4)
        throw std::runtime_error("templates nested too deep");
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t start = text.find("${", pos);
        if (start == std::string::npos) {
            out += text.substr(pos);
            return out;
        }
        out += text.substr(pos, start - pos);
        const size_t end = text.find('}', start);
        if (end == std::string::npos)
            throw std::runtime_error("unclosed ${ in template");
        const std::string expr = text.substr(start + 2, end - start - 2);
        pos = end + 1;
        if (!expr.empty() && expr[0] == '@') {
            const std::string key = expr.substr(1);
            const auto it = vars.find(key);
            if (it == vars.end() || it->second.empty() || it->second == "none")
                continue;
            const std::string folder = key == "src" ? "pictures/" : "glyphs/";
            out += FillTemplate(TemplateBody(read(folder + it->second + ".svg")), vars, read,
                                depth + 1);
            continue;
        }
        const auto it = vars.find(expr);
        if (it != vars.end() && (it->second.empty() || it->second[0] != '=')) {
            out += it->second;
            continue;
        }
        out += FormatNumber(Expr(expr, vars).Evaluate());
    }
}

ImageTable ParseImageTable(const std::string& text) {
    ImageTable table;
    std::map<std::string, std::vector<std::string>> macros;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const auto fail = [&](const std::string& what) {
            throw std::runtime_error("images line " + std::to_string(lineNo) + ": " + what);
        };
        std::vector<std::string> words = Words(line);
        if (words.empty() || words[0][0] == '#')
            continue;
        if (words[0] == "@define") {
            if (words.size() < 3)
                fail("@define NAME param=value ...");
            macros[words[1]] = std::vector<std::string>(words.begin() + 2, words.end());
            continue;
        }
        if (words[0] == "@skin") {
            table.extraSkins.push_back(line.substr(line.find("@skin") + 5));
            continue;
        }
        if (words.size() < 5)
            fail("expected name template WxH states skin");
        ImageRow row;
        row.line = lineNo;
        const size_t colon = words[0].find(':');
        if (colon != std::string::npos) {
            row.type = words[0].substr(0, colon);
            row.name = words[0].substr(colon + 1);
        } else {
            row.name = words[0];
        }
        row.templ = words[1];
        if (std::sscanf(words[2].c_str(), "%dx%d", &row.width, &row.height) != 2 ||
            row.width <= 0 || row.height <= 0)
            fail("bad size " + words[2]);
        row.states = std::atoi(words[3].c_str());
        if (row.states < 1)
            fail("bad state count " + words[3]);
        if (words[4] != "-") {
            const std::vector<std::string> skin = Split(words[4], ':');
            row.skinClass = skin[0];
            row.skinName = skin.size() > 1 ? skin[1] : "skin_" + row.name;
            row.skinMargin = skin.size() > 2 ? skin[2] : "";
            if (row.skinClass == "imgframe" && row.skinMargin.empty())
                fail("an imgframe needs margins");
        }
        std::vector<std::string> params;
        for (size_t k = 5; k < words.size(); ++k) {
            const auto m = macros.find(words[k]);
            if (m != macros.end())
                params.insert(params.end(), m->second.begin(), m->second.end());
            else if (words[k].find('=') != std::string::npos)
                params.push_back(words[k]);
            else
                fail("unknown macro " + words[k]);
        }
        // Later values win (a row's own values override its macros').
        for (const std::string& p : params) {
            const size_t eq = p.find('=');
            row.params[p.substr(0, eq)] = Split(p.substr(eq + 1), '|');
        }
        for (const ImageRow& other : table.rows)
            if (other.name == row.name && other.type == row.type)
                fail("image " + row.name + " listed twice");
        table.rows.push_back(std::move(row));
    }
    return table;
}

std::string RowSvg(const ImageRow& row, const SourceReader& read, int frame) {
    if (row.templ == "picture") {
        const auto vars = StateVars(row, 0, {});
        return FillTemplate(read("pictures/" + vars.at("src") + ".svg"), vars, read);
    }
    const std::string templ = read("templates/" + row.templ + ".svg");
    const std::map<std::string, std::string> defaults = TemplateDefaults(templ);
    const std::string body = TemplateBody(templ);
    const bool single = frame >= 0;
    const int first = single ? frame : 0;
    const int last = single ? frame + 1 : row.states;
    const int count = last - first;
    const int totalW = row.Vertical() ? row.width : row.width * count;
    const int totalH = row.Vertical() ? row.height * count : row.height;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(totalW) + "\" height=\"" + std::to_string(totalH) +
                      "\" viewBox=\"0 0 " + std::to_string(totalW) + " " + std::to_string(totalH) +
                      "\">\n";
    for (int s = first; s < last; ++s) {
        const int offset = s - first;
        const int dx = row.Vertical() ? 0 : offset * row.width;
        const int dy = row.Vertical() ? offset * row.height : 0;
        svg += "<g transform=\"translate(" + std::to_string(dx) + "," + std::to_string(dy) +
               ")\">\n" + FillTemplate(body, StateVars(row, s, defaults), read) + "</g>\n";
    }
    return svg + "</svg>\n";
}

std::string SkinTableXml(const ImageTable& table) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<!-- Generated by res-compiler from res/images/images.txt; do not edit. -->\n<skin>\n";
    for (const ImageRow& row : table.rows) {
        if (row.skinClass.empty())
            continue;
        xml += "  <" + row.skinClass + " name=\"" + row.skinName + "\" src=\"" + row.type + ":" +
               row.name + "\"";
        if (!row.Animated())
            xml += " states=\"" + std::to_string(row.states) + "\"";
        if (!row.skinMargin.empty())
            xml += " margin=\"" + row.skinMargin + "\"";
        xml += "/>\n";
    }
    for (const std::string& extra : table.extraSkins)
        xml += " " + extra + "\n";
    return xml + "</skin>\n";
}

}  // namespace rescomp
