// The formula language: constants, curves f(x) and surfaces f(x, y) written as
// texts in skins and model files. The build generates the lexer and the
// parser from this file for the C target; formula_tree.cpp runs them.
//
// The token type numbers are fixed (the formula builders dispatch on them), so
// they come from the vocabulary FormulaTokenTypes.tokens rather than from the
// tool's own numbering. The literals '(', ')' and ',' are the lexer rules
// T__31 to T__33 so that they keep the numbers 31 to 33.
//
// Every binary level is left-associative, "^" included: each operator met in
// a repetition becomes the new root over the tree built so far. Prefix minus
// and "not" apply to one primary expression only, so they bind tighter than
// "^" (-2^2 is (-2)^2) and cannot be repeated without parentheses.
grammar Formula;

options
{
    language = C;
    output = AST;
    ASTLabelType = pANTLR3_BASE_TREE;
    tokenVocab = FormulaTokenTypes;
    k = 2;
}

tokens
{
    PARAM;
    NEGATE;
}

formula
    : logicalExpression EOF!
    ;

logicalExpression
    : andExpression (OR^ andExpression)*
    ;

andExpression
    : equalityExpression (AND^ equalityExpression)*
    ;

equalityExpression
    : comparisonExpression ((EQUALS^ | NOTEQUALS^) comparisonExpression)*
    ;

comparisonExpression
    : additiveExpression ((LTH^ | LTEQ^ | GT^ | GTEQ^) additiveExpression)*
    ;

additiveExpression
    : multiplicativeExpression ((PLUS^ | MINUS^) multiplicativeExpression)*
    ;

multiplicativeExpression
    : powerExpression ((MULT^ | DIV^ | MOD^) powerExpression)*
    ;

powerExpression
    : unaryExpression (POW^ unaryExpression)*
    ;

unaryExpression
    : primaryExpression
    | NOT^ primaryExpression
    | MINUS primaryExpression -> ^(NEGATE primaryExpression)
    ;

primaryExpression
    : '('! logicalExpression ')'!
    | value
    ;

value
    : INTEGER
    | FLOAT
    | STRING
    | DATETIME
    | BOOLEAN
    | functionCall
    | parameter
    ;

parameter
    : IDENT -> ^(PARAM IDENT)
    ;

functionCall
    : IDENT^ '('! (logicalExpression (','! logicalExpression)*)? ')'!
    ;

// Lexer rules. Where two rules match the same text the earlier one wins, so
// the keywords come before IDENT: "or", "and", "not", "true" and "false" are
// keywords unless an identifier character follows ("order", "nothing").

T__31 : '(' ;
T__32 : ')' ;
T__33 : ',' ;

STRING
    : '\'' (EscapeSequence | ' '..'&' | '('..'[' | ']'..'\u00FF')* '\''
    ;

OR : 'or' | '||' ;
AND : 'and' | '&&' ;
EQUALS : '=' | '==' ;
NOTEQUALS : '!=' | '<>' ;
LTH : '<' ;
LTEQ : '<=' ;
GT : '>' ;
GTEQ : '>=' ;
PLUS : '+' ;
MINUS : '-' ;
MULT : '*' ;
DIV : '/' ;
MOD : '%' ;
POW : '^' ;
NOT : '!' | 'not' ;

// No sign and no exponent: "1e3" is the integer 1 followed by the identifier e3.
INTEGER : ('0'..'9')+ ;
FLOAT : ('0'..'9')* '.' ('0'..'9')+ ;

DATETIME : '#' (~'#')* '#' ;

BOOLEAN : 'true' | 'false' ;

IDENT
    : ('$' | '_' | 'A'..'Z' | 'a'..'z') ('$' | '.' | '0'..'9' | 'A'..'Z' | '[' | ']' | '_' | 'a'..'z')*
    ;

// The escape is chosen after the backslash has been matched, so an unknown
// escape drops the string and skips only the character after the backslash.
fragment EscapeSequence
    : '\\' ('\'' | '\\' | 'n' | 'r' | 't' | UnicodeEscape)
    ;

fragment UnicodeEscape
    : 'u' HexDigit HexDigit HexDigit HexDigit
    ;

fragment HexDigit
    : '0'..'9' | 'A'..'F' | 'a'..'f'
    ;

// One character per token; vertical tab is not white space.
WS : (' ' | '\t' | '\n' | '\f' | '\r') { $channel = HIDDEN; } ;
