/*
 * Checks the OpenGL functions, type aliases and constants offered to AngelScript, first as
 * registered entries and then by running scripts that call them. The registration tests use an
 * engine holding little else, so entries can be compared by index with the table from
 * GetOpenGLScriptFunctions. The script tests run against an off-screen context that has to be
 * current before OpenGL is called; they then read the OpenGL state or the pixels directly from C++
 * to see what a script did. These tests are parameterised and run once for each calling
 * convention.
 */
#include "graphics/opengl/opengl_script_library.h"

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <angelscript/scriptarray.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/opengl/opengl_script_functions.h"
#include "tests/script/script_test_support.h"

// Mesa's off-screen library keeps the framebuffer it makes for each buffer
// made current until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this function by its exact name, hence the C linkage. The pattern drops
    // leaks whose call stack passes through the named library.
    return "leak:libOSMesa.so\n";
}

namespace Orrin::GUI::OpenGL {
namespace {

using AngelScript::asIScriptEngine;
using AngelScriptEngine::Testing::CLinesLog;

// --- Registration into a bare engine -----------------------------------------

// An engine with nothing but the script-array add-on, which the four vector
// functions need; counts the messages registration reports.
class BareEngine
{
public:
    BareEngine()
    {
        engine = AngelScript::asCreateScriptEngine();
        // The callback is set before anything is registered, so messages from the array add-on
        // count too. The engine keeps the address of this object, which therefore must stay where
        // it is while the engine lives.
        engine->SetMessageCallback(AngelScript::asFUNCTION(OnMessage), this, AngelScript::asCALL_CDECL);
        // The second argument makes this the default array type, so float[] and array<float> mean
        // the same; the engine prints the former in declarations.
        AngelScript::RegisterScriptArray(engine, true);
    }
    ~BareEngine() { engine->ShutDownAndRelease(); }

    std::vector<std::string> FunctionNames() const
    {
        std::vector<std::string> names;
        for (AngelScript::asUINT i = 0; i < engine->GetGlobalFunctionCount(); ++i)
            names.push_back(engine->GetGlobalFunctionByIndex(i)->GetName());
        return names;
    }

    asIScriptEngine* engine;
    int messages = 0;

private:
    static void OnMessage(const AngelScript::asSMessageInfo*, void* self)
    {
        // Warnings and information count like errors, so a count of 0 means that registration
        // reported nothing at all.
        ++static_cast<BareEngine*>(self)->messages;
    }
};

TEST(OpenGLScriptLibrary, RegistersAliasesConstantsAndFunctionsInOrderOnANativeEngine)
{
    BareEngine bare;
    asIScriptEngine* engine = bare.engine;
    // Starting from zero entries makes the indices below positions within the library itself.
    ASSERT_EQ(engine->GetTypedefCount(), 0u);
    ASSERT_EQ(engine->GetGlobalPropertyCount(), 0u);
    ASSERT_EQ(engine->GetGlobalFunctionCount(), 0u);

    RegisterOpenGLScriptLibrary(engine, false);
    EXPECT_EQ(bare.messages, 0);

    const char* const aliases[][2] = {
        {"GLenum", "uint"},     {"GLboolean", "uint8"}, {"GLbitfield", "uint"},  {"GLbyte", "int8"},
        {"GLshort", "int16"},   {"GLint", "int"},       {"GLsizei", "int"},      {"GLubyte", "uint8"},
        {"GLushort", "uint16"}, {"GLuint", "uint"},     {"GLfloat", "float"},    {"GLclampf", "float"},
        {"GLdouble", "double"}, {"GLclampd", "double"},
    };
    ASSERT_EQ(engine->GetTypedefCount(), 14u);
    for (AngelScript::asUINT i = 0; i < 14; ++i)
    {
        AngelScript::asITypeInfo* alias = engine->GetTypedefByIndex(i);
        EXPECT_STREQ(alias->GetName(), aliases[i][0]);
        // An alias is compared by type id, so it has to resolve to the very type that the plain
        // name denotes.
        EXPECT_EQ(alias->GetTypedefTypeId(), engine->GetTypeIdByDecl(aliases[i][1])) << aliases[i][0];
    }

    ASSERT_EQ(engine->GetGlobalPropertyCount(), 572u);
    // Spot checks from the first entry, 0, to the last, 571. A missing, added or swapped constant
    // before a sampled index shifts the names and is noticed there.
    const struct
    {
        AngelScript::asUINT index;
        const char* name;
        std::uint32_t value;
    } properties[] = {
        {0, "GL_VERSION_1_1", 1},           {1, "GL_ACCUM", 0x0100},
        {34, "GL_ALL_ATTRIB_BITS", 0xFFFFF}, {35, "GL_POINTS", 0},
        {333, "GL_LIGHT0", 0x4000},         {436, "GL_CLIENT_ALL_ATTRIB_BITS", 0xFFFFFFFF},
        {530, "GL_VERTEX_ARRAY_EXT", 0x8074}, {569, "GL_COLOR_INDEX16_EXT", 0x80E7},
        {571, "GL_TEXTURE_COMPONENTS", 0x1003},
    };
    for (const auto& p : properties)
    {
        const char* name = nullptr;
        int typeId = 0;
        bool isConst = false;
        void* address = nullptr;
        ASSERT_GE(engine->GetGlobalPropertyByIndex(p.index, &name, nullptr, &typeId, &isConst, nullptr, &address), 0);
        EXPECT_STREQ(name, p.name);
        EXPECT_TRUE(isConst) << p.name;
        EXPECT_EQ(typeId, AngelScript::asTYPEID_UINT32) << p.name;
        // The engine holds only the address of a global property, so the value is read through it,
        // as 32 unsigned bits to match the type id checked above.
        EXPECT_EQ(*static_cast<const std::uint32_t*>(address), p.value) << p.name;
    }

    const std::vector<std::string> names = bare.FunctionNames();
    ASSERT_EQ(names.size(), 187u);
    const auto functions = GetOpenGLScriptFunctions();
    ASSERT_EQ(functions.size(), 187u);
    // The leading space and the parenthesis make the whole name match, so a name that is only the
    // start of a longer one is not accepted. The first 183 declarations have a space before the
    // parenthesis; the four taking arrays, 183 to 186, have none.
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_NE(std::string(functions[i].declaration).find(" " + names[i] + (i < 183 ? " (" : "(")),
                  std::string::npos)
            << i;
    const std::pair<std::size_t, const char*> samples[] = {
        {0, "glAccum"},          {3, "glBegin"},      {32, "glCopyTexImage1D"}, {33, "glCopyTexImage2D"},
        {35, "glCopyTexSubImage2D"}, {48, "glEnd"},   {64, "glGenLists"},       {175, "glVertex3f"},
        {182, "glViewport"},     {183, "glLightfv"},  {186, "glMaterialiv"},
    };
    for (const auto& [index, name] : samples)
        EXPECT_EQ(names[index], name);

    // The engine took the parameter names and the alias types.
    EXPECT_STREQ(engine->GetGlobalFunctionByIndex(33)->GetDeclaration(true, false, true),
                 "void glCopyTexImage2D(uint target, int level, uint internalFormat, int x, int y, int width, "
                 "int height, int border)");
    EXPECT_STREQ(engine->GetGlobalFunctionByIndex(183)->GetDeclaration(true, false, true),
                 "void glLightfv(uint light, uint pname, const float[]&inout)");
}

TEST(OpenGLScriptLibrary, LeavesOutTheThreeLongestFunctionsOnAGenericEngine)
{
    BareEngine bare;
    RegisterOpenGLScriptLibrary(bare.engine, true);
    EXPECT_EQ(bare.messages, 0);
    EXPECT_EQ(bare.engine->GetTypedefCount(), 14u);
    EXPECT_EQ(bare.engine->GetGlobalPropertyCount(), 572u);

    // The expected names come from the same table in the same order, so this checks that nothing
    // else is missing and that the remaining functions keep their sequence.
    std::vector<std::string> expected;
    for (const SOpenGLScriptFunction& function : GetOpenGLScriptFunctions())
    {
        const std::string declaration = function.declaration;
        // The search is case-sensitive and skips return types such as GLuint. In "GLuint
        // glGenLists (GLsizei range) " it finds the space at 6, so the name starts at 7 and ends
        // before the space at 17. Stopping at a space or a parenthesis serves both spellings.
        const std::size_t start = declaration.find(" gl") + 1;
        const std::string name = declaration.substr(start, declaration.find_first_of(" (", start) - start);
        if (name != "glCopyTexImage1D" && name != "glCopyTexImage2D" && name != "glCopyTexSubImage2D")
            expected.push_back(name);
    }
    ASSERT_EQ(expected.size(), 184u);
    EXPECT_EQ(bare.FunctionNames(), expected);
}

TEST(OpenGLScriptLibrary, WritesDeclarationsAsTheHeaderDoes)
{
    // The strings must match to the last character, including the trailing space, and the array
    // functions keep their unnamed last parameter.
    const std::pair<std::size_t, const char*> declarations[] = {
        {175, "void glVertex3f (GLfloat x, GLfloat y, GLfloat z) "},
        {152, "void glTexCoord2s (GLshort s, GLshort t) "},
        {48, "void glEnd (void) "},
        {137, "void glRotatef (GLfloat angle, GLfloat x, GLfloat y, GLfloat z) "},
        {33, "void glCopyTexImage2D (GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, "
             "GLsizei width, GLsizei height, GLint border) "},
        {47, "void glEnableClientState (GLenum array) "},
        {64, "GLuint glGenLists (GLsizei range) "},
        {65, "GLenum glGetError (void) "},
        {74, "GLboolean glIsEnabled (GLenum cap) "},
        {75, "GLboolean glIsList (GLuint list) "},
        {76, "GLboolean glIsTexture (GLuint texture) "},
        {135, "GLint glRenderMode (GLenum mode) "},
        {183, "void glLightfv(GLenum light, GLenum pname, const array<GLfloat>& ) "},
        {184, "void glLightiv(GLenum light, GLenum pname, const array<GLint>& ) "},
        {185, "void glMaterialfv(GLenum light, GLenum pname, const array<GLfloat>& ) "},
        {186, "void glMaterialiv(GLenum light, GLenum pname, const array<GLint>& ) "},
    };
    const auto functions = GetOpenGLScriptFunctions();
    for (const auto& [index, declaration] : declarations)
        EXPECT_STREQ(functions[index].declaration, declaration);
    // Only the three longest functions lack a generic form.
    int nativeOnly = 0;
    for (const SOpenGLScriptFunction& function : functions)
        nativeOnly += function.generic == nullptr;
    EXPECT_EQ(nativeOnly, 3);
    EXPECT_EQ(functions[32].generic, nullptr);
    EXPECT_EQ(functions[33].generic, nullptr);
    EXPECT_EQ(functions[35].generic, nullptr);
}

TEST(OpenGLScriptLibrary, IsTheOpenGLModuleOfTheScriptEngine)
{
    CLinesLog log;
    AngelScriptEngine::CASEngine engine;
    engine.SetMessageListener(&log);
    ASSERT_TRUE(engine.CreateEngine(nullptr, true, false));
    // This engine may already have functions of its own, so only the increase is checked.
    const AngelScript::asUINT before = engine.GetScriptEngine()->GetGlobalFunctionCount();
    EXPECT_TRUE(engine.RegisterModule("OpenGL"));
    // Registering the module again must succeed without adding anything: the count below rises by
    // 187 once. That number also shows the native set, as the generic one has 184.
    EXPECT_TRUE(engine.RegisterModule("OpenGL"));
    EXPECT_EQ(engine.GetScriptEngine()->GetGlobalFunctionCount(), before + 187);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(engine.ExecuteScript("glBegin(GL_LINES); glEnd();", nullptr));
}

// --- Scripts drawing into an off-screen context --------------------------------

constexpr int kSize = 16;

// An RGBA off-screen context with a depth buffer over a buffer of our own.
class COffscreenContext
{
public:
    COffscreenContext() : m_context(OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr)), m_pixels(kSize * kSize * 4)
    {
    }
    ~COffscreenContext()
    {
        // Unbinding comes first so that no current context refers to the pixels once they are
        // freed. It releases whichever context is current on this thread, even if that is another
        // object's.
        Release();
        if (m_context)
            OSMesaDestroyContext(m_context);
    }
    // A copy would hold the same context and destroy it a second time.
    COffscreenContext(const COffscreenContext&) = delete;
    COffscreenContext& operator=(const COffscreenContext&) = delete;

    bool MakeCurrent()
    {
        // A context that could not be created makes this return false, which the fixture's
        // assertion reports.
        return m_context && OSMesaMakeCurrent(m_context, m_pixels.data(), GL_UNSIGNED_BYTE, kSize, kSize);
    }
    static void Release() { OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0); }

    std::array<int, 4> Pixel(int x, int y) const
    {
        // Four bytes per pixel, with row 0 at the bottom: Pixel(2, 2) starts at byte (2 * 16 + 2)
        // * 4 = 136. The buffer is read directly, so a script has to end its drawing with glFinish
        // first.
        const GLubyte* p = &m_pixels[(y * kSize + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

private:
    OSMesaContext m_context;
    std::vector<GLubyte> m_pixels;
};

class OpenGLScripts : public AngelScriptEngine::Testing::ScriptEngineTest
{
protected:
    // The module is registered before a script names its functions, and the context is current
    // before the first OpenGL call. Checking for a clear error flag here means that an error seen
    // later belongs to the test itself.
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        ASSERT_TRUE(engine.RegisterModule("OpenGL"));
        ASSERT_TRUE(context.MakeCurrent());
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Returns false when the script raises an exception, which the tests for rejected calls rely
    // on.
    bool Run(const std::string& script) { return engine.ExecuteScript(script.c_str(), nullptr); }

    // The engine writes the result through the address of value, so typeId has to describe exactly
    // T: asTYPEID_UINT8 goes with std::uint8_t. If the script fails, the value stays zero and the
    // failure is recorded with the script's text.
    template <typename T>
    T Evaluate(const std::string& script, int typeId)
    {
        T value{};
        EXPECT_TRUE(engine.EvaluateScript(script.c_str(), &value, typeId, nullptr)) << script;
        return value;
    }

    // OpenGL transforms a light position by the modelview matrix when it is set. No script here
    // changes that matrix from the identity, so the position reads back as it was given.
    static std::array<float, 4> LightPosition()
    {
        std::array<float, 4> position{};
        glGetLightfv(GL_LIGHT0, GL_POSITION, position.data());
        return position;
    }

    // Each test gets a new fixture and with it a new context, so OpenGL state left by one test
    // does not reach the next.
    COffscreenContext context;
};

TEST_P(OpenGLScripts, SetALightPositionFromAnArray)
{
    ASSERT_TRUE(Run("array<GLfloat> a = {1, 2, 3, 0.5f}; glLightfv(GL_LIGHT0, GL_POSITION, a);"));
    EXPECT_EQ(LightPosition(), (std::array<float, 4>{1, 2, 3, 0.5f}));

    // Three elements are enough for a direction, one for a scalar.
    ASSERT_TRUE(Run("array<GLint> d = {0, 1, 0}; glLightiv(GL_LIGHT0, GL_SPOT_DIRECTION, d);"
                    "array<GLfloat> c = {45}; glLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, c);"
                    "array<GLfloat> m = {0.25f, 0.5f, 0.75f, 1}; glMaterialfv(GL_FRONT, GL_AMBIENT, m);"
                    "array<GLint> s = {7}; glMaterialiv(GL_FRONT, GL_SHININESS, s);"));
    // Everything is read back as float. Directions and shininess given as integers are converted
    // without scaling, so 1 stays 1.0 and 7 stays 7.0, unlike colours, whose integer range is
    // mapped to -1 to 1.
    float direction[3] = {};
    glGetLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, direction);
    EXPECT_FLOAT_EQ(direction[1], 1.0f);
    float cutoff = 0;
    glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &cutoff);
    EXPECT_FLOAT_EQ(cutoff, 45.0f);
    float ambient[4] = {};
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    EXPECT_FLOAT_EQ(ambient[2], 0.75f);
    float shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, 7.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(OpenGLScripts, ArraysTooShortRaiseAndCallNothing)
{
    // A known position is set first, so that the rejected calls below can be shown to have left it
    // alone.
    ASSERT_TRUE(Run("array<GLfloat> a = {1, 2, 3, 4}; glLightfv(GL_LIGHT0, GL_POSITION, a);"));
    // An empty array fails on access to its first element, with the array's own exception. A
    // filled one that is too short gets the library's exception: a position or colour needs four
    // values, a spot direction three.
    const struct
    {
        const char* script;
        const char* exception;
    } cases[] = {
        {"array<GLfloat> a; glLightfv(GL_LIGHT0, GL_POSITION, a);", "Index out of bounds"},
        {"array<GLint> a; glLightiv(GL_LIGHT0, GL_POSITION, a);", "Index out of bounds"},
        {"array<GLfloat> a = {9, 9, 9}; glLightfv(GL_LIGHT0, GL_POSITION, a);", kShortOpenGLArrayException},
        {"array<GLint> a = {9, 9}; glLightiv(GL_LIGHT0, GL_SPOT_DIRECTION, a);", kShortOpenGLArrayException},
        {"array<GLfloat> a = {9, 9, 9}; glMaterialfv(GL_FRONT, GL_EMISSION, a);", kShortOpenGLArrayException},
        {"array<GLint> a = {9, 9, 9}; glMaterialiv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, a);",
         kShortOpenGLArrayException},
        // A name OpenGL does not know may still be read as four values.
        {"array<GLfloat> a = {9, 9, 9}; glLightfv(GL_LIGHT0, 12345, a);", kShortOpenGLArrayException},
    };
    for (const auto& c : cases)
    {
        // Clearing the log keeps a message from an earlier case from satisfying this one.
        log.lines.clear();
        EXPECT_FALSE(Run(c.script)) << c.script;
        EXPECT_NE(log.Find(Core::IMessageLog::kError, std::string("Exception: ") + c.exception), nullptr)
            << c.script;
    }
    EXPECT_EQ(LightPosition(), (std::array<float, 4>{1, 2, 3, 4}));
    float emission[4] = {};
    glGetMaterialfv(GL_FRONT, GL_EMISSION, emission);
    // The default emission is 0, so a 9 from the short array would show here.
    EXPECT_EQ(emission[0], 0.0f);
    // A skipped call leaves no OpenGL error behind either.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(OpenGLScripts, ResultsReachTheScript)
{
    EXPECT_EQ(Evaluate<std::uint32_t>("glEnable(GL_DEPTH_TEST); glClear(GL_COLOR_BUFFER_BIT); return glGetError();",
                                      AngelScript::asTYPEID_UINT32),
              static_cast<std::uint32_t>(GL_NO_ERROR));
    // An unknown capability sets the error flag, and glGetError returns it and clears it. That is
    // why the next script, run on the same context, sees no error.
    EXPECT_EQ(Evaluate<std::uint32_t>("glEnable(12345); return glGetError();", AngelScript::asTYPEID_UINT32),
              static_cast<std::uint32_t>(GL_INVALID_ENUM));
    EXPECT_EQ(Evaluate<std::uint32_t>("return glGetError();", AngelScript::asTYPEID_UINT32),
              static_cast<std::uint32_t>(GL_NO_ERROR));

    // The depth test was enabled by the first script above; the state belongs to the context and
    // outlasts the script.
    EXPECT_EQ(Evaluate<std::uint8_t>("return glIsEnabled(GL_DEPTH_TEST);", AngelScript::asTYPEID_UINT8), 1);
    EXPECT_EQ(Evaluate<std::uint8_t>("glDisable(GL_DEPTH_TEST); return glIsEnabled(GL_DEPTH_TEST);",
                                     AngelScript::asTYPEID_UINT8),
              0);

    // The script reserves two names and compiles an empty list under the second. The returned
    // number is then checked from C++ and from another script, so it has to arrive unchanged.
    const std::uint32_t list =
        Evaluate<std::uint32_t>("GLuint list = glGenLists(2); glNewList(list + 1, GL_COMPILE); glEndList();"
                                "return list;",
                                AngelScript::asTYPEID_UINT32);
    EXPECT_NE(list, 0u);
    EXPECT_EQ(glIsList(list + 1), GL_TRUE);
    EXPECT_EQ(Evaluate<std::uint8_t>("return glIsList(" + std::to_string(list + 1) + ");", AngelScript::asTYPEID_UINT8),
              1);
    // 4000000000 is beyond the signed maximum of 2147483647, so the argument has to be taken as
    // unsigned; no list has that name.
    EXPECT_EQ(Evaluate<std::uint8_t>("return glIsList(4000000000);", AngelScript::asTYPEID_UINT8), 0);
    // glRenderMode reports on the mode being left, and leaving render mode gives 0.
    EXPECT_EQ(Evaluate<std::int32_t>("return glRenderMode(GL_RENDER);", AngelScript::asTYPEID_INT32), 0);
}

TEST_P(OpenGLScripts, ImmediateModeCallsColourTheBuffer)
{
    // Each draw covers the lower-left half of the viewport, leaving the upper
    // right in the clear colour; the argument types differ from case to case.
    const struct
    {
        const char* draw;
        std::array<int, 4> colour;
    } cases[] = {
        {"glColor3f(1, 0, 0); glVertex3f(-1, -1, 0); glVertex3f(1, -1, 0); glVertex3f(-1, 1, 0);", {255, 0, 0, 255}},
        {"glColor3ub(0, 255, 0); glVertex2i(-1, -1); glVertex2i(1, -1); glVertex2i(-1, 1);", {0, 255, 0, 255}},
        {"glColor3b(-128, -128, 127); glVertex2s(-1, -1); glVertex2s(1, -1); glVertex2s(-1, 1);", {0, 0, 255, 255}},
        {"glColor4d(1, 1, 0, 1); glVertex4d(-2, -2, 0, 2); glVertex3d(1, -1, 0); glVertex2d(-1, 1);",
         {255, 255, 0, 255}},
        {"glColor4us(65535, 0, 65535, 65535); glVertex2f(-1, -1); glVertex2f(1, -1); glVertex2f(-1, 1);",
         {255, 0, 255, 255}},
    };
    for (const auto& c : cases)
    {
        // Every case clears first, so the triangle of the case before cannot supply the expected
        // colour.
        ASSERT_TRUE(Run(std::string("glViewport(0, 0, 16, 16); glClearColor(0.0f, 0.0f, 0.0f, 1.0f); glClearDepth(1.0);"
                                    "glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);"
                                    "glBegin(GL_TRIANGLES);") +
                        c.draw + "glEnd(); glFinish();"))
            << c.draw;
        // The slanted edge runs where x + y is 16 pixels. Pixel (2, 2) lies well inside and (14,
        // 14) well outside, so rounding along the edge does not matter.
        EXPECT_EQ(context.Pixel(2, 2), c.colour) << c.draw;
        EXPECT_EQ(context.Pixel(kSize - 2, kSize - 2), (std::array<int, 4>{0, 0, 0, 255})) << c.draw;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(OpenGLScripts, CallsWithoutACurrentContextHarmNothing)
{
    ASSERT_TRUE(Run("array<GLfloat> a = {1, 2, 3, 4}; glLightfv(GL_LIGHT0, GL_POSITION, a);"));
    // The fixture made the context current, so it has to be released before the case without one
    // can be tried.
    COffscreenContext::Release();
    ASSERT_EQ(OSMesaGetCurrentContext(), nullptr);
    EXPECT_TRUE(Run("glClear(GL_COLOR_BUFFER_BIT); glBegin(GL_TRIANGLES); glVertex2f(0, 0); glEnd();"
                    "array<GLfloat> a = {5, 6, 7, 8}; glLightfv(GL_LIGHT0, GL_POSITION, a);"
                    "glGenLists(1); glIsEnabled(GL_LIGHTING); glGetError(); glFinish();"));
    // With the context back, the position is still the first one: the values 5 to 8 never reached
    // it.
    ASSERT_TRUE(context.MakeCurrent());
    EXPECT_EQ(LightPosition(), (std::array<float, 4>{1, 2, 3, 4}));
}

TEST_P(OpenGLScripts, HostileCallsRaiseExceptionsAndLeaveTheContextDrawing)
{
    // Client arrays would be read through null pointers; the counts would
    // keep OpenGL busy for minutes.
    const struct
    {
        const char* script;
        const char* exception;
    } cases[] = {
        {"glEnableClientState(GL_VERTEX_ARRAY);", "Client arrays are not available to scripts"},
        {"glEnableClientState(GL_COLOR_ARRAY); glBegin(GL_POINTS); glArrayElement(0); glEnd();",
         "Client arrays are not available to scripts"},
        {"glBegin(GL_POINTS); glArrayElement(0); glEnd();", "Client arrays are not available to scripts"},
        {"glDrawArrays(GL_TRIANGLES, 0, 2147483647);", "Client arrays are not available to scripts"},
        {"glGenLists(2147483647);", "Display list range too large"},
        {"glDeleteLists(1, 2147483647);", "Display list range too large"},
        {"glEnable(GL_MAP2_VERTEX_3); glMapGrid2f(100000, 0, 1, 100000, 0, 1);"
         "glEvalMesh2(GL_FILL, 0, 100000, 0, 100000);",
         "Evaluator mesh too large"},
        {"glEnable(GL_MAP1_VERTEX_3); glMapGrid1f(2147483647, 0, 1); glEvalMesh1(GL_LINE, -2147483648, 2147483647);",
         "Evaluator mesh too large"},
    };
    for (const auto& c : cases)
    {
        log.lines.clear();
        EXPECT_FALSE(Run(c.script)) << c.script;
        EXPECT_NE(log.Find(Core::IMessageLog::kError, std::string("Exception: ") + c.exception), nullptr)
            << c.script;
        // The exception may have come between glBegin and glEnd.
        glEnd();
        // A glEnd without its glBegin sets the error flag itself. Reading the flag here drops it,
        // so that the check at the end of the test covers only the calls after the loop.
        glGetError();
        // The mesh scripts enable these evaluators before they fail, so they are switched off for
        // the next case.
        glDisable(GL_MAP1_VERTEX_3);
        glDisable(GL_MAP2_VERTEX_3);
    }
    // Starting from GL_TRUE shows that the query really wrote the answer: no refused call left the
    // vertex array enabled.
    GLboolean enabled = GL_TRUE;
    glGetBooleanv(GL_VERTEX_ARRAY, &enabled);
    EXPECT_EQ(enabled, GL_FALSE);
    // Within the bounds the same calls still work.
    EXPECT_NE(Evaluate<std::uint32_t>("GLuint list = glGenLists(65536); glDeleteLists(list, 65536); return list;",
                                      AngelScript::asTYPEID_UINT32),
              0u);
    // Disabling a client array is still permitted, and the blue clear shows that the context draws
    // after all the refused calls.
    ASSERT_TRUE(Run("glDisableClientState(GL_VERTEX_ARRAY); glViewport(0, 0, 16, 16);"
                    "glClearColor(0.0f, 0.0f, 1.0f, 1.0f); glClear(GL_COLOR_BUFFER_BIT); glFinish();"));
    EXPECT_EQ(context.Pixel(2, 2), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Bool() supplies false and true, so each TEST_P above runs twice.
INSTANTIATE_TEST_SUITE_P(CallingConventions, OpenGLScripts, ::testing::Bool(),
                         AngelScriptEngine::Testing::PrintCallingConvention);

} // namespace
} // namespace Orrin::GUI::OpenGL
