// A generator of random script modules for the JIT-against-interpreter
// harness: numeric functions over every primitive type (expressions,
// conversions, comparisons, branches, loops, switches with holes, calls of
// other functions, globals read and written) and a main
// that calls each with edge values (NaN, infinities, signed zeros,
// denormals, the minimum over -1, shifts of 32 and more) and records every
// result and every exception in globals.
//
// Deterministic for a seed. Conversions from floating values to integers are
// guarded to the range where the VM's own conversion is defined.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace jit::test {

class ScriptGenerator
{
public:
    explicit ScriptGenerator(uint32_t seed) : m_random(seed) {}

    // A module of `functions` functions, each called `calls` times by
    // "void main()".
    std::string Module(int functions, int calls)
    {
        std::string text = R"(
float fInf, fNan, fTiny;
double dInf, dNan, dTiny;
double gd = 0.5;
int gi = 3;
array<string> exceptions;
)";
        for (const Type& type : Types)
            text += std::string("array<") + type.name + "> r_" + type.name + ";\n";
        std::string main = R"(
void main() {
    double big = 1e308;
    dInf = big * 10.0;
    dNan = dInf - dInf;
    double small = 1e-300;
    dTiny = small * 1e-10;
    fInf = float(dInf);
    fNan = float(dNan);
    fTiny = float(1e-40);
)";
        for (int f = 0; f < functions; ++f) {
            const int result = Pick(TypeCount);
            std::vector<int> parameters;
            const int count = 1 + Pick(3);
            for (int p = 0; p < count; ++p)
                parameters.push_back(Pick(TypeCount));
            text += Function(f, result, parameters);
            m_functions.push_back({result, parameters, m_calls});
            // One caller per function keeps every frame small: the 2.35.1
            // VM reads past its stack block when a large frame calls a
            // function that needs a new block.
            text += "void c" + std::to_string(f) + "() {\n";
            main += "    c" + std::to_string(f) + "();\n";
            for (int c = 0; c < calls; ++c) {
                std::string arguments;
                for (size_t p = 0; p < parameters.size(); ++p)
                    arguments += (p == 0 ? "" : ", ") + Value(parameters[p]);
                text += "    try { r_" + std::string(Types[result].name) + ".insertLast(f" + std::to_string(f) + "(" +
                        arguments + ")); } catch { exceptions.insertLast(\"" + std::to_string(f) + "/" +
                        std::to_string(c) + ": \" + getExceptionInfo()); }\n";
            }
            text += "}\n";
        }
        return text + main + "}\n";
    }

private:
    struct Type
    {
        const char* name;
        bool floating;
        bool isSigned;
        int bits; // 1 for bool
    };
    static constexpr int TypeCount = 11;
    static constexpr Type Types[TypeCount] = {
        {"int8", false, true, 8},     {"int16", false, true, 16},   {"int", false, true, 32},
        {"int64", false, true, 64},   {"uint8", false, false, 8},   {"uint16", false, false, 16},
        {"uint", false, false, 32},   {"uint64", false, false, 64}, {"float", true, true, 32},
        {"double", true, true, 64},   {"bool", false, false, 1},
    };
    static constexpr int Int = 2, Float = 8, Double = 9, Bool = 10;

    struct Variable
    {
        std::string name;
        int type;
    };

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool Chance(int percent) { return Pick(100) < percent; }
    static bool IsInteger(int t) { return !Types[t].floating && Types[t].bits > 1; }
    static bool IsNumeric(int t) { return t != Bool; }

    // An edge value or an ordinary one, as script text of type t.
    std::string Value(int t)
    {
        static const char* const int8s[] = {"-128", "-1", "0", "1", "7", "127", "-100"};
        static const char* const int16s[] = {"-32768", "-1", "0", "3", "32767", "-300"};
        static const char* const ints[] = {"(-2147483647 - 1)", "-7", "-1", "0", "1", "2", "31", "32", "33",
                                           "100000", "2147483647", "-65536"};
        static const char* const int64s[] = {"(-9223372036854775807 - 1)", "-1", "0", "1", "5", "63", "64", "65",
                                             "1000000007", "9223372036854775807", "-4294967296"};
        static const char* const uint8s[] = {"0", "1", "200", "255", "16"};
        static const char* const uint16s[] = {"0", "1", "65535", "40000"};
        static const char* const uints[] = {"0", "1", "2", "32", "33", "4294967295", "2147483648", "3000000000"};
        static const char* const uint64s[] = {"0", "1", "64", "18446744073709551615", "9223372036854775808",
                                              "4294967296"};
        static const char* const floats[] = {"0.0f", "-0.0f", "1.5f", "-2.25f", "3e9f", "1e30f", "0.1f", "-7.5f",
                                             "fInf", "-fInf", "fNan", "fTiny", "2147483648.0f", "16777217.0f"};
        static const char* const doubles[] = {"0.0", "-0.0", "1.5", "-2.25", "3e9", "1e300", "0.1", "-7.5", "dInf",
                                              "-dInf", "dNan", "dTiny", "4294967296.5", "-1e-310", "1e19"};
        static const char* const bools[] = {"true", "false"};
        auto from = [&](const char* const* pool, size_t n) {
            return std::string(Types[t].name) + "(" + pool[Pick(static_cast<int>(n))] + ")";
        };
#define ORRIN_POOL(pool) from(pool, sizeof(pool) / sizeof(pool[0]))
        switch (t) {
        case 0: return ORRIN_POOL(int8s);
        case 1: return ORRIN_POOL(int16s);
        case 2: return ORRIN_POOL(ints);
        case 3: return ORRIN_POOL(int64s);
        case 4: return ORRIN_POOL(uint8s);
        case 5: return ORRIN_POOL(uint16s);
        case 6: return ORRIN_POOL(uints);
        case 7: return ORRIN_POOL(uint64s);
        case 8: return ORRIN_POOL(floats);
        case 9: return ORRIN_POOL(doubles);
        default: return bools[Pick(2)];
        }
#undef ORRIN_POOL
    }

    // A variable of type t, or empty when none is in scope.
    std::string VariableOf(int t)
    {
        std::vector<const Variable*> candidates;
        for (const Variable& v : m_scope) {
            if (v.type == t)
                candidates.push_back(&v);
        }
        if (candidates.empty())
            return "";
        return candidates[static_cast<size_t>(Pick(static_cast<int>(candidates.size())))]->name;
    }

    std::string Leaf(int t)
    {
        const std::string variable = VariableOf(t);
        if (!variable.empty() && Chance(70))
            return variable;
        return Value(t);
    }

    // A floating leaf converted to the integer type t, only where the VM's
    // conversion is defined (through a 32-bit int for the narrow types and
    // uint, through int64 for the 64-bit ones).
    std::string GuardedConversion(int t, int from)
    {
        const std::string x = Leaf(from);
        const char* limit = Types[t].bits == 64 ? "9e18" : "2e9";
        return "((" + x + ") > -" + limit + " && (" + x + ") < " + limit + " ? " + Types[t].name + "(" + x +
               ") : " + Value(t) + ")";
    }

    std::string Expr(int t, int depth)
    {
        if (depth == 0 || Chance(20))
            return Leaf(t);
        const std::string name = Types[t].name;
        if (t == Bool) {
            switch (Pick(5)) {
            case 0: return "!(" + Expr(Bool, depth - 1) + ")";
            case 1: {
                static const char* const logic[] = {"&&", "||", "^^"};
                return "(" + Expr(Bool, depth - 1) + " " + logic[Pick(3)] + " " + Expr(Bool, depth - 1) + ")";
            }
            default: {
                static const char* const compare[] = {"<", "<=", ">", ">=", "==", "!="};
                const int u = Pick(TypeCount - 1);
                return "(" + Expr(u, depth - 1) + " " + compare[Pick(6)] + " " + Expr(u, depth - 1) + ")";
            }
            }
        }
        switch (Pick(11)) {
        case 10: {
            // A call of an earlier function that calls none itself (so
            // calls nest two deep at most), which may change the globals.
            std::vector<int> callees;
            for (size_t f = 0; f < m_functions.size(); ++f) {
                if (m_functions[f].result == t && !m_functions[f].calls)
                    callees.push_back(static_cast<int>(f));
            }
            if (callees.empty() || depth < 2)
                return Leaf(t);
            const int callee = callees[static_cast<size_t>(Pick(static_cast<int>(callees.size())))];
            std::string call = "f" + std::to_string(callee) + "(";
            const std::vector<int>& parameters = m_functions[static_cast<size_t>(callee)].parameters;
            for (size_t p = 0; p < parameters.size(); ++p)
                call += (p == 0 ? "" : ", ") + Expr(parameters[p], 1);
            m_calls = true;
            return call + ")";
        }
        case 0: { // conversion from another numeric type
            const int from = Pick(TypeCount - 1);
            if (Types[from].floating && !Types[t].floating)
                return GuardedConversion(t, from);
            return name + "(" + Expr(from, depth - 1) + ")";
        }
        case 1:
            return "(" + Expr(Bool, depth - 1) + " ? " + Expr(t, depth - 1) + " : " + Expr(t, depth - 1) + ")";
        case 2:
            if (IsInteger(t))
                return name + "(~" + Expr(t, depth - 1) + ")";
            return name + "(-" + Expr(t, depth - 1) + ")";
        case 3:
            if (IsInteger(t)) {
                static const char* const shifts[] = {"<<", ">>", ">>>"};
                return name + "(" + Expr(t, depth - 1) + " " + shifts[Pick(3)] + " " + Expr(Int, depth - 1) + ")";
            }
            [[fallthrough]];
        case 4:
            if (IsInteger(t)) {
                static const char* const bits[] = {"&", "|", "^"};
                return name + "(" + Expr(t, depth - 1) + " " + bits[Pick(3)] + " " + Expr(t, depth - 1) + ")";
            }
            [[fallthrough]];
        case 5:
            if (Types[t].bits >= 32 && Chance(50)) {
                // Powers, double to an int exponent too. The exponent is a
                // variable: the script compiler refuses an overflow it can
                // compute itself.
                const int exponentType = t == Double && Chance(50) ? Int : t;
                const std::string exponent = VariableOf(exponentType);
                if (!exponent.empty())
                    return name + "(" + Expr(t, depth - 1) + " ** " + exponent + ")";
            }
            [[fallthrough]];
        case 6: {
            // Divisions by a variable, for the same reason; not too often,
            // as a zero divisor ends the call.
            const std::string divisor = VariableOf(t);
            if (!divisor.empty() && Chance(60))
                return name + "(" + Expr(t, depth - 1) + (Chance(50) ? " / " : " % ") + divisor + ")";
        }
            [[fallthrough]];
        default: {
            static const char* const arithmetic[] = {"+", "-", "*"};
            return name + "(" + Expr(t, depth - 1) + " " + arithmetic[Pick(3)] + " " + Expr(t, depth - 1) + ")";
        }
        }
    }

    std::string Statement(int depth)
    {
        std::vector<const Variable*> locals;
        for (const Variable& v : m_scope) {
            if (v.name[0] == 'v')
                locals.push_back(&v);
        }
        const Variable& target = *locals[static_cast<size_t>(Pick(static_cast<int>(locals.size())))];
        const std::string assign = target.name + " = " + Expr(target.type, 2) + ";";
        switch (depth > 0 ? Pick(6) : 0) {
        case 1:
            return "if (" + Expr(Bool, 2) + ") { " + Statement(depth - 1) + " } else { " + Statement(depth - 1) + " }";
        case 2: {
            m_scope.push_back({"i", Int});
            std::string loop = "for (int i = 0; i < 3; ++i) { " + Statement(depth - 1) + " }";
            m_scope.pop_back();
            return loop;
        }
        case 3: {
            // Cases with holes and a fall-through, over a small range and
            // outside it.
            std::string text = "switch (int(" + Expr(Int, 1) + ") % 9) { ";
            const int cases[] = {-1, 0, 1, 3, 4, 6, 7};
            for (int c : cases) {
                // Case 3 always: the script compiler refuses a switch of
                // only a default.
                if (c == 3 || Chance(70))
                    text += "case " + std::to_string(c) + ": " + Statement(depth - 1) + (Chance(80) ? " break; " : " ");
            }
            return text + "default: " + Statement(depth - 1) + " }";
        }
        case 4:
            if (IsInteger(target.type))
                return std::string(Chance(50) ? "++" : "--") + target.name + ";";
            return assign;
        case 5:
            // The globals every function may read, written here, perhaps in
            // a function another one calls.
            if (Chance(50))
                return "gd = " + Expr(Double, 2) + ";";
            return "gi = " + Expr(Int, 2) + ";";
        default:
            return assign;
        }
    }

    std::string Function(int index, int result, const std::vector<int>& parameters)
    {
        m_scope.clear();
        m_calls = false;
        m_scope.push_back({"gd", Double});
        m_scope.push_back({"gi", Int});
        std::string text = std::string(Types[result].name) + " f" + std::to_string(index) + "(";
        for (size_t p = 0; p < parameters.size(); ++p) {
            const std::string name = "p" + std::to_string(p);
            text += (p == 0 ? "" : ", ") + std::string(Types[parameters[p]].name) + " " + name;
            m_scope.push_back({name, parameters[p]});
        }
        text += ") {\n";
        const int locals = 2 + Pick(3);
        for (int v = 0; v < locals; ++v) {
            const int type = v == 0 ? result : Pick(TypeCount);
            const std::string name = "v" + std::to_string(v);
            text += "    " + std::string(Types[type].name) + " " + name + " = " + Expr(type, 2) + ";\n";
            m_scope.push_back({name, type});
        }
        const int statements = 2 + Pick(3);
        for (int s = 0; s < statements; ++s)
            text += "    " + Statement(2) + "\n";
        text += "    return " + (Chance(50) ? std::string("v0") : Expr(result, 3)) + ";\n}\n";
        return text;
    }

    struct Signature
    {
        int result;
        std::vector<int> parameters;
        bool calls;
    };

    std::mt19937 m_random;
    std::vector<Variable> m_scope;
    std::vector<Signature> m_functions;
    // The function being written calls another.
    bool m_calls = false;
};

} // namespace jit::test
