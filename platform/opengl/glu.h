// The three utility functions of the OpenGL utility library that the views
// use, written here over the OpenGL context that is current (the system's
// utility library would bring a second OpenGL dispatcher beside Mesa's
// off-screen one). Names and signatures are the library's.
#pragma once

#include <GL/gl.h>

extern "C" {

// Multiplies the current matrix by a perspective projection: a vertical
// field of view in degrees, width / height, and the distances to the near
// and far planes (both positive).
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);

// Object coordinates to window coordinates through the model-view and
// projection matrices (column-major) and the viewport (x, y, width,
// height). GL_FALSE when the point lies in the eye's plane (w = 0).
GLint gluProject(GLdouble objX, GLdouble objY, GLdouble objZ, const GLdouble* model, const GLdouble* proj,
                 const GLint* view, GLdouble* winX, GLdouble* winY, GLdouble* winZ);

// The inverse: window coordinates (depth 0 to 1) to object coordinates.
// GL_FALSE when the matrices' product cannot be inverted.
GLint gluUnProject(GLdouble winX, GLdouble winY, GLdouble winZ, const GLdouble* model, const GLdouble* proj,
                   const GLint* view, GLdouble* objX, GLdouble* objY, GLdouble* objZ);
}
