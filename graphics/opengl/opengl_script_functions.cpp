/*
 * Builds the table through which scripts call OpenGL and registers its entries with an AngelScript
 * engine. An entry pairs a script declaration with a native function pointer and, where there is
 * one, a generic wrapper; the calling mode decides which of the two is registered. The native
 * function is either the OpenGL function itself or a local one that checks array lengths, display
 * list ranges or mesh sizes, or refuses client arrays. A local function that refuses a call
 * returns without reaching OpenGL, normally with a script exception set.
 */
#include "graphics/opengl/opengl_script_functions.h"

#include <GL/gl.h>
#include <angelscript/scriptarray.h>

#include "script/generic_wrappers.h"

namespace Orrin::GUI::OpenGL {

using AngelScript::CScriptArray;

const char* const kShortOpenGLArrayException = "Array has fewer elements than the parameter needs";

namespace {

// Sets an exception on the calling script. SetException only marks the context: the C++ code runs
// on, and the script is interrupted once the native call has returned. Callers must therefore
// return by themselves without going on to OpenGL.
void RaiseScriptException(const char* text)
{
    // Null when no script is running on this thread, for example when C++ code calls a wrapper
    // directly; the call is then refused without a message.
    if (AngelScript::asIScriptContext* context = AngelScript::asGetActiveContext())
        context->SetException(text);
}

// OpenGL reads as many elements as the parameter name needs from the address
// it is given; a script array shorter than that never reaches it.
template <typename T, void (*Function)(GLenum, GLenum, const T*)>
void ArrayAdapter(GLenum name, GLenum parameterName, const CScriptArray& values)
{
    // An empty array sets "Index out of bounds" and answers null.
    const void* first = values.At(0);
    // At has set the exception already, so nothing more is raised here.
    if (!first)
        return;
    // The count depends on the parameter name alone, not on the light or face. GL_SPOT_DIRECTION
    // with two elements is refused; with five, OpenGL reads the first three and ignores the rest.
    if (values.GetSize() < OpenGLParameterElementCount(parameterName))
    {
        RaiseScriptException(kShortOpenGLArrayException);
        return;
    }
    // The cast holds because T is the element type of the array in the script declaration, and
    // such elements lie one after another in the array's buffer. The pointer is needed only during
    // the call, since OpenGL copies the values before it returns.
    Function(name, parameterName, static_cast<const T*>(first));
}

// The common refusal of the three functions below. The table has no function that gives OpenGL the
// address of an array, so a draw from client arrays would read from whatever address the context
// held.
void RefuseClientArrays()
{
    RaiseScriptException("Client arrays are not available to scripts");
}

// The argument goes unused but stays in the signature, which must agree with the script
// declaration on what the engine passes. Only turning an array on is refused: glDisableClientState
// goes straight to OpenGL.
void EnableClientState(GLenum)
{
    RefuseClientArrays();
}

// C++ code can also enable an array in the same context, so refusing EnableClientState alone would
// not keep a script from drawing with one.
void ArrayElement(GLint)
{
    RefuseClientArrays();
}

// No argument is examined: even a count of 0, which would draw nothing, is refused.
void DrawArrays(GLenum, GLint, GLsizei)
{
    RefuseClientArrays();
}

// Tells whether a list count may go on to OpenGL and sets the exception when it may not, so that
// callers need only test the result.
bool CheckListRange(GLsizei range)
{
    // The limit itself is allowed. A negative range passes too and is left to OpenGL, which
    // records GL_INVALID_VALUE for it.
    if (range <= kMaxScriptDisplayListRange)
        return true;
    RaiseScriptException("Display list range too large");
    return false;
}

// The 0 given for a refused range is also what glGenLists returns when it reserves nothing, and 0
// is never the name of a display list.
GLuint GenLists(GLsizei range)
{
    return CheckListRange(range) ? glGenLists(range) : 0;
}

// The limit applies to the range as given, whether or not its names are lists in use; OpenGL
// ignores those that are not.
void DeleteLists(GLuint list, GLsizei range)
{
    if (CheckListRange(range))
        glDeleteLists(list, range);
}

// Points of an evaluator mesh from first to last, inclusive; none when last
// is before first.
long long MeshPoints(GLint first, GLint last)
{
    // Widened before the subtraction, which in 32 bits would overflow for a mesh from -2 to
    // 2147483647. Both ends count, so 3 to 7 gives 5 and 4 to 4 gives 1.
    return last < first ? 0 : (long long)last - first + 1;
}

// Takes the total number of points, so that one check serves meshes of one and of two dimensions.
// A count equal to the limit passes.
bool CheckMeshPoints(long long points)
{
    if (points <= kMaxScriptEvaluatorPoints)
        return true;
    RaiseScriptException("Evaluator mesh too large");
    return false;
}

// The work of one call grows with the distance from i1 to i2, so without the check a single script
// statement could ask for billions of points.
void EvalMesh1(GLenum mode, GLint i1, GLint i2)
{
    if (CheckMeshPoints(MeshPoints(i1, i2)))
        glEvalMesh1(mode, i1, i2);
}

// The points of a grid are the product of its two directions: i from 0 to 9 and j from 0 to 4 make
// 10 * 5 = 50. When either direction is empty the product is 0.
void EvalMesh2(GLenum mode, GLint i1, GLint i2, GLint j1, GLint j2)
{
    if (CheckMeshPoints(MeshPoints(i1, i2) * MeshPoints(j1, j2)))
        glEvalMesh2(mode, i1, i2, j1, j2);
}

// Makes an entry that works in both modes: the native pointer for direct calls, and a generic
// wrapper for engines that hand over arguments through an asIScriptGeneric. The function is a
// template argument because the wrapper is built around it at compile time. The declaration is
// plain text that the compiler cannot compare with the function, so a change to one needs the same
// change to the other.
template <auto Function>
SOpenGLScriptFunction Entry(const char* declaration)
{
    return {declaration, AngelScript::asFunctionPtr(Function), &AngelScriptEngine::TGenericCall<Function>::Call};
}

// The three functions of more than six parameters exist in native mode only.
template <auto Function>
SOpenGLScriptFunction NativeOnly(const char* declaration)
{
    // The null tells RegisterOpenGLScriptFunctions to leave the entry out in generic mode.
    return {declaration, AngelScript::asFunctionPtr(Function), nullptr};
}

} // namespace

// Gives the number of values OpenGL reads for a parameter name of glLight or glMaterial in their
// array forms. Too small an answer would let OpenGL read past the end of a script array; too large
// a one would refuse arrays that are long enough. One table serves both, since a name they share,
// such as GL_AMBIENT, has the same length in each.
std::size_t OpenGLParameterElementCount(unsigned parameterName)
{
    switch (parameterName)
    {
    // The x, y and z of a direction. GL_POSITION has a fourth component and falls to the default.
    case GL_SPOT_DIRECTION:
    // The ambient, diffuse and specular colour indexes of a material.
    case GL_COLOR_INDEXES:
        return 3;
    // Single numbers, five for lights and the last for materials: an array of one element, such as
    // 64 for GL_SHININESS, is enough.
    case GL_SPOT_EXPONENT:
    case GL_SPOT_CUTOFF:
    case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION:
    case GL_QUADRATIC_ATTENUATION:
    case GL_SHININESS:
        return 1;
    // An unknown name with three elements thus sets the script exception, while with four it
    // reaches OpenGL, which records GL_INVALID_ENUM.
    default:
        // Colours and positions, and any name OpenGL will refuse: four, the
        // most it reads for these functions.
        return 4;
    }
}

// Where an entry's template argument lacks the gl prefix, the script still sees the OpenGL name
// but gets the local function: glGenLists runs GenLists, and glLightfv runs an ArrayAdapter that
// takes a script array in place of a pointer. A new entry needs a declaration whose types and
// order match the C++ signature, and an adapter if the OpenGL function takes a pointer.
std::span<const SOpenGLScriptFunction> GetOpenGLScriptFunctions()
{
    // Made on first use: function pointers are not constant expressions here.
    static const SOpenGLScriptFunction functions[] = {
        Entry<glAccum>("void glAccum (GLenum op, GLfloat value) "),
        Entry<glAlphaFunc>("void glAlphaFunc (GLenum func, GLclampf ref) "),
        Entry<ArrayElement>("void glArrayElement (GLint i) "),
        Entry<glBegin>("void glBegin (GLenum mode) "),
        Entry<glBindTexture>("void glBindTexture (GLenum target, GLuint texture) "),
        Entry<glBlendFunc>("void glBlendFunc (GLenum sfactor, GLenum dfactor) "),
        Entry<glCallList>("void glCallList (GLuint list) "),
        Entry<glClear>("void glClear (GLbitfield mask) "),
        Entry<glClearAccum>("void glClearAccum (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) "),
        Entry<glClearColor>("void glClearColor (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) "),
        Entry<glClearDepth>("void glClearDepth (GLclampd depth) "),
        Entry<glClearIndex>("void glClearIndex (GLfloat c) "),
        Entry<glClearStencil>("void glClearStencil (GLint s) "),
        Entry<glColor3b>("void glColor3b (GLbyte red, GLbyte green, GLbyte blue) "),
        Entry<glColor3d>("void glColor3d (GLdouble red, GLdouble green, GLdouble blue) "),
        Entry<glColor3f>("void glColor3f (GLfloat red, GLfloat green, GLfloat blue) "),
        Entry<glColor3i>("void glColor3i (GLint red, GLint green, GLint blue) "),
        Entry<glColor3s>("void glColor3s (GLshort red, GLshort green, GLshort blue) "),
        Entry<glColor3ub>("void glColor3ub (GLubyte red, GLubyte green, GLubyte blue) "),
        Entry<glColor3ui>("void glColor3ui (GLuint red, GLuint green, GLuint blue) "),
        Entry<glColor3us>("void glColor3us (GLushort red, GLushort green, GLushort blue) "),
        Entry<glColor4b>("void glColor4b (GLbyte red, GLbyte green, GLbyte blue, GLbyte alpha) "),
        Entry<glColor4d>("void glColor4d (GLdouble red, GLdouble green, GLdouble blue, GLdouble alpha) "),
        Entry<glColor4f>("void glColor4f (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) "),
        Entry<glColor4i>("void glColor4i (GLint red, GLint green, GLint blue, GLint alpha) "),
        Entry<glColor4s>("void glColor4s (GLshort red, GLshort green, GLshort blue, GLshort alpha) "),
        Entry<glColor4ub>("void glColor4ub (GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha) "),
        Entry<glColor4ui>("void glColor4ui (GLuint red, GLuint green, GLuint blue, GLuint alpha) "),
        Entry<glColor4us>("void glColor4us (GLushort red, GLushort green, GLushort blue, GLushort alpha) "),
        Entry<glColorMask>("void glColorMask (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) "),
        Entry<glColorMaterial>("void glColorMaterial (GLenum face, GLenum mode) "),
        Entry<glCopyPixels>("void glCopyPixels (GLint x, GLint y, GLsizei width, GLsizei height, GLenum type) "),
        NativeOnly<glCopyTexImage1D>("void glCopyTexImage1D (GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width, GLint border) "),
        NativeOnly<glCopyTexImage2D>("void glCopyTexImage2D (GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width, GLsizei height, GLint border) "),
        Entry<glCopyTexSubImage1D>("void glCopyTexSubImage1D (GLenum target, GLint level, GLint xoffset, GLint x, GLint y, GLsizei width) "),
        NativeOnly<glCopyTexSubImage2D>("void glCopyTexSubImage2D (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height) "),
        Entry<glCullFace>("void glCullFace (GLenum mode) "),
        Entry<DeleteLists>("void glDeleteLists (GLuint list, GLsizei range) "),
        Entry<glDepthFunc>("void glDepthFunc (GLenum func) "),
        Entry<glDepthMask>("void glDepthMask (GLboolean flag) "),
        Entry<glDepthRange>("void glDepthRange (GLclampd zNear, GLclampd zFar) "),
        Entry<glDisable>("void glDisable (GLenum cap) "),
        Entry<glDisableClientState>("void glDisableClientState (GLenum array) "),
        Entry<DrawArrays>("void glDrawArrays (GLenum mode, GLint first, GLsizei count) "),
        Entry<glDrawBuffer>("void glDrawBuffer (GLenum mode) "),
        Entry<glEdgeFlag>("void glEdgeFlag (GLboolean flag) "),
        Entry<glEnable>("void glEnable (GLenum cap) "),
        Entry<EnableClientState>("void glEnableClientState (GLenum array) "),
        Entry<glEnd>("void glEnd (void) "),
        Entry<glEndList>("void glEndList (void) "),
        Entry<glEvalCoord1d>("void glEvalCoord1d (GLdouble u) "),
        Entry<glEvalCoord1f>("void glEvalCoord1f (GLfloat u) "),
        Entry<glEvalCoord2d>("void glEvalCoord2d (GLdouble u, GLdouble v) "),
        Entry<glEvalCoord2f>("void glEvalCoord2f (GLfloat u, GLfloat v) "),
        Entry<EvalMesh1>("void glEvalMesh1 (GLenum mode, GLint i1, GLint i2) "),
        Entry<EvalMesh2>("void glEvalMesh2 (GLenum mode, GLint i1, GLint i2, GLint j1, GLint j2) "),
        Entry<glEvalPoint1>("void glEvalPoint1 (GLint i) "),
        Entry<glEvalPoint2>("void glEvalPoint2 (GLint i, GLint j) "),
        Entry<glFinish>("void glFinish (void) "),
        Entry<glFlush>("void glFlush (void) "),
        Entry<glFogf>("void glFogf (GLenum pname, GLfloat param) "),
        Entry<glFogi>("void glFogi (GLenum pname, GLint param) "),
        Entry<glFrontFace>("void glFrontFace (GLenum mode) "),
        Entry<glFrustum>("void glFrustum (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar) "),
        Entry<GenLists>("GLuint glGenLists (GLsizei range) "),
        Entry<glGetError>("GLenum glGetError (void) "),
        Entry<glHint>("void glHint (GLenum target, GLenum mode) "),
        Entry<glIndexMask>("void glIndexMask (GLuint mask) "),
        Entry<glIndexd>("void glIndexd (GLdouble c) "),
        Entry<glIndexf>("void glIndexf (GLfloat c) "),
        Entry<glIndexi>("void glIndexi (GLint c) "),
        Entry<glIndexs>("void glIndexs (GLshort c) "),
        Entry<glIndexub>("void glIndexub (GLubyte c) "),
        Entry<glInitNames>("void glInitNames (void) "),
        Entry<glIsEnabled>("GLboolean glIsEnabled (GLenum cap) "),
        Entry<glIsList>("GLboolean glIsList (GLuint list) "),
        Entry<glIsTexture>("GLboolean glIsTexture (GLuint texture) "),
        Entry<glLightModelf>("void glLightModelf (GLenum pname, GLfloat param) "),
        Entry<glLightModeli>("void glLightModeli (GLenum pname, GLint param) "),
        Entry<glLightf>("void glLightf (GLenum light, GLenum pname, GLfloat param) "),
        Entry<glLighti>("void glLighti (GLenum light, GLenum pname, GLint param) "),
        Entry<glLineStipple>("void glLineStipple (GLint factor, GLushort pattern) "),
        Entry<glLineWidth>("void glLineWidth (GLfloat width) "),
        Entry<glListBase>("void glListBase (GLuint base) "),
        Entry<glLoadIdentity>("void glLoadIdentity (void) "),
        Entry<glLoadName>("void glLoadName (GLuint name) "),
        Entry<glLogicOp>("void glLogicOp (GLenum opcode) "),
        Entry<glMapGrid1d>("void glMapGrid1d (GLint un, GLdouble u1, GLdouble u2) "),
        Entry<glMapGrid1f>("void glMapGrid1f (GLint un, GLfloat u1, GLfloat u2) "),
        Entry<glMapGrid2d>("void glMapGrid2d (GLint un, GLdouble u1, GLdouble u2, GLint vn, GLdouble v1, GLdouble v2) "),
        Entry<glMapGrid2f>("void glMapGrid2f (GLint un, GLfloat u1, GLfloat u2, GLint vn, GLfloat v1, GLfloat v2) "),
        Entry<glMaterialf>("void glMaterialf (GLenum face, GLenum pname, GLfloat param) "),
        Entry<glMateriali>("void glMateriali (GLenum face, GLenum pname, GLint param) "),
        Entry<glMatrixMode>("void glMatrixMode (GLenum mode) "),
        Entry<glNewList>("void glNewList (GLuint list, GLenum mode) "),
        Entry<glNormal3b>("void glNormal3b (GLbyte nx, GLbyte ny, GLbyte nz) "),
        Entry<glNormal3d>("void glNormal3d (GLdouble nx, GLdouble ny, GLdouble nz) "),
        Entry<glNormal3f>("void glNormal3f (GLfloat nx, GLfloat ny, GLfloat nz) "),
        Entry<glNormal3i>("void glNormal3i (GLint nx, GLint ny, GLint nz) "),
        Entry<glNormal3s>("void glNormal3s (GLshort nx, GLshort ny, GLshort nz) "),
        Entry<glOrtho>("void glOrtho (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar) "),
        Entry<glPassThrough>("void glPassThrough (GLfloat token) "),
        Entry<glPixelStoref>("void glPixelStoref (GLenum pname, GLfloat param) "),
        Entry<glPixelStorei>("void glPixelStorei (GLenum pname, GLint param) "),
        Entry<glPixelTransferf>("void glPixelTransferf (GLenum pname, GLfloat param) "),
        Entry<glPixelTransferi>("void glPixelTransferi (GLenum pname, GLint param) "),
        Entry<glPixelZoom>("void glPixelZoom (GLfloat xfactor, GLfloat yfactor) "),
        Entry<glPointSize>("void glPointSize (GLfloat size) "),
        Entry<glPolygonMode>("void glPolygonMode (GLenum face, GLenum mode) "),
        Entry<glPolygonOffset>("void glPolygonOffset (GLfloat factor, GLfloat units) "),
        Entry<glPopAttrib>("void glPopAttrib (void) "),
        Entry<glPopClientAttrib>("void glPopClientAttrib (void) "),
        Entry<glPopMatrix>("void glPopMatrix (void) "),
        Entry<glPopName>("void glPopName (void) "),
        Entry<glPushAttrib>("void glPushAttrib (GLbitfield mask) "),
        Entry<glPushClientAttrib>("void glPushClientAttrib (GLbitfield mask) "),
        Entry<glPushMatrix>("void glPushMatrix (void) "),
        Entry<glPushName>("void glPushName (GLuint name) "),
        Entry<glRasterPos2d>("void glRasterPos2d (GLdouble x, GLdouble y) "),
        Entry<glRasterPos2f>("void glRasterPos2f (GLfloat x, GLfloat y) "),
        Entry<glRasterPos2i>("void glRasterPos2i (GLint x, GLint y) "),
        Entry<glRasterPos2s>("void glRasterPos2s (GLshort x, GLshort y) "),
        Entry<glRasterPos3d>("void glRasterPos3d (GLdouble x, GLdouble y, GLdouble z) "),
        Entry<glRasterPos3f>("void glRasterPos3f (GLfloat x, GLfloat y, GLfloat z) "),
        Entry<glRasterPos3i>("void glRasterPos3i (GLint x, GLint y, GLint z) "),
        Entry<glRasterPos3s>("void glRasterPos3s (GLshort x, GLshort y, GLshort z) "),
        Entry<glRasterPos4d>("void glRasterPos4d (GLdouble x, GLdouble y, GLdouble z, GLdouble w) "),
        Entry<glRasterPos4f>("void glRasterPos4f (GLfloat x, GLfloat y, GLfloat z, GLfloat w) "),
        Entry<glRasterPos4i>("void glRasterPos4i (GLint x, GLint y, GLint z, GLint w) "),
        Entry<glRasterPos4s>("void glRasterPos4s (GLshort x, GLshort y, GLshort z, GLshort w) "),
        Entry<glReadBuffer>("void glReadBuffer (GLenum mode) "),
        Entry<glRectd>("void glRectd (GLdouble x1, GLdouble y1, GLdouble x2, GLdouble y2) "),
        Entry<glRectf>("void glRectf (GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2) "),
        Entry<glRecti>("void glRecti (GLint x1, GLint y1, GLint x2, GLint y2) "),
        Entry<glRects>("void glRects (GLshort x1, GLshort y1, GLshort x2, GLshort y2) "),
        Entry<glRenderMode>("GLint glRenderMode (GLenum mode) "),
        Entry<glRotated>("void glRotated (GLdouble angle, GLdouble x, GLdouble y, GLdouble z) "),
        Entry<glRotatef>("void glRotatef (GLfloat angle, GLfloat x, GLfloat y, GLfloat z) "),
        Entry<glScaled>("void glScaled (GLdouble x, GLdouble y, GLdouble z) "),
        Entry<glScalef>("void glScalef (GLfloat x, GLfloat y, GLfloat z) "),
        Entry<glScissor>("void glScissor (GLint x, GLint y, GLsizei width, GLsizei height) "),
        Entry<glShadeModel>("void glShadeModel (GLenum mode) "),
        Entry<glStencilFunc>("void glStencilFunc (GLenum func, GLint ref, GLuint mask) "),
        Entry<glStencilMask>("void glStencilMask (GLuint mask) "),
        Entry<glStencilOp>("void glStencilOp (GLenum fail, GLenum zfail, GLenum zpass) "),
        Entry<glTexCoord1d>("void glTexCoord1d (GLdouble s) "),
        Entry<glTexCoord1f>("void glTexCoord1f (GLfloat s) "),
        Entry<glTexCoord1i>("void glTexCoord1i (GLint s) "),
        Entry<glTexCoord1s>("void glTexCoord1s (GLshort s) "),
        Entry<glTexCoord2d>("void glTexCoord2d (GLdouble s, GLdouble t) "),
        Entry<glTexCoord2f>("void glTexCoord2f (GLfloat s, GLfloat t) "),
        Entry<glTexCoord2i>("void glTexCoord2i (GLint s, GLint t) "),
        Entry<glTexCoord2s>("void glTexCoord2s (GLshort s, GLshort t) "),
        Entry<glTexCoord3d>("void glTexCoord3d (GLdouble s, GLdouble t, GLdouble r) "),
        Entry<glTexCoord3f>("void glTexCoord3f (GLfloat s, GLfloat t, GLfloat r) "),
        Entry<glTexCoord3i>("void glTexCoord3i (GLint s, GLint t, GLint r) "),
        Entry<glTexCoord3s>("void glTexCoord3s (GLshort s, GLshort t, GLshort r) "),
        Entry<glTexCoord4d>("void glTexCoord4d (GLdouble s, GLdouble t, GLdouble r, GLdouble q) "),
        Entry<glTexCoord4f>("void glTexCoord4f (GLfloat s, GLfloat t, GLfloat r, GLfloat q) "),
        Entry<glTexCoord4i>("void glTexCoord4i (GLint s, GLint t, GLint r, GLint q) "),
        Entry<glTexCoord4s>("void glTexCoord4s (GLshort s, GLshort t, GLshort r, GLshort q) "),
        Entry<glTexEnvf>("void glTexEnvf (GLenum target, GLenum pname, GLfloat param) "),
        Entry<glTexEnvi>("void glTexEnvi (GLenum target, GLenum pname, GLint param) "),
        Entry<glTexGend>("void glTexGend (GLenum coord, GLenum pname, GLdouble param) "),
        Entry<glTexGenf>("void glTexGenf (GLenum coord, GLenum pname, GLfloat param) "),
        Entry<glTexGeni>("void glTexGeni (GLenum coord, GLenum pname, GLint param) "),
        Entry<glTexParameterf>("void glTexParameterf (GLenum target, GLenum pname, GLfloat param) "),
        Entry<glTexParameteri>("void glTexParameteri (GLenum target, GLenum pname, GLint param) "),
        Entry<glTranslated>("void glTranslated (GLdouble x, GLdouble y, GLdouble z) "),
        Entry<glTranslatef>("void glTranslatef (GLfloat x, GLfloat y, GLfloat z) "),
        Entry<glVertex2d>("void glVertex2d (GLdouble x, GLdouble y) "),
        Entry<glVertex2f>("void glVertex2f (GLfloat x, GLfloat y) "),
        Entry<glVertex2i>("void glVertex2i (GLint x, GLint y) "),
        Entry<glVertex2s>("void glVertex2s (GLshort x, GLshort y) "),
        Entry<glVertex3d>("void glVertex3d (GLdouble x, GLdouble y, GLdouble z) "),
        Entry<glVertex3f>("void glVertex3f (GLfloat x, GLfloat y, GLfloat z) "),
        Entry<glVertex3i>("void glVertex3i (GLint x, GLint y, GLint z) "),
        Entry<glVertex3s>("void glVertex3s (GLshort x, GLshort y, GLshort z) "),
        Entry<glVertex4d>("void glVertex4d (GLdouble x, GLdouble y, GLdouble z, GLdouble w) "),
        Entry<glVertex4f>("void glVertex4f (GLfloat x, GLfloat y, GLfloat z, GLfloat w) "),
        Entry<glVertex4i>("void glVertex4i (GLint x, GLint y, GLint z, GLint w) "),
        Entry<glVertex4s>("void glVertex4s (GLshort x, GLshort y, GLshort z, GLshort w) "),
        Entry<glViewport>("void glViewport (GLint x, GLint y, GLsizei width, GLsizei height) "),
        Entry<ArrayAdapter<GLfloat, glLightfv>>(
            "void glLightfv(GLenum light, GLenum pname, const array<GLfloat>& ) "),
        Entry<ArrayAdapter<GLint, glLightiv>>("void glLightiv(GLenum light, GLenum pname, const array<GLint>& ) "),
        Entry<ArrayAdapter<GLfloat, glMaterialfv>>(
            "void glMaterialfv(GLenum light, GLenum pname, const array<GLfloat>& ) "),
        Entry<ArrayAdapter<GLint, glMaterialiv>>(
            "void glMaterialiv(GLenum light, GLenum pname, const array<GLint>& ) "),
    };
    // The span refers to the static array, so it stays valid after the return, and later calls
    // give the same entries.
    return functions;
}

// The type aliases, such as GLenum and GLfloat, and the array template must be registered first,
// because the engine parses each declaration as it is added. The flag must suit the engine's
// build: an AngelScript library built without native calling conventions accepts only the generic
// one.
void RegisterOpenGLScriptFunctions(AngelScript::asIScriptEngine* engine, bool generic)
{
    // The results are not looked at, so a rejected declaration does not stop the loop.
    for (const SOpenGLScriptFunction& function : GetOpenGLScriptFunctions())
    {
        // In native mode the engine calls the function pointer directly. In generic mode an entry
        // without a wrapper is skipped, so a script that calls glCopyTexImage2D finds it in native
        // mode only.
        if (!generic)
            engine->RegisterGlobalFunction(function.declaration, function.native, AngelScript::asCALL_CDECL);
        else if (function.generic)
            engine->RegisterGlobalFunction(function.declaration, AngelScript::asFunctionPtr(function.generic),
                                           AngelScript::asCALL_GENERIC);
    }
}

} // namespace Orrin::GUI::OpenGL
