// The two passes that rewrite the text in place, the line comment pass first: the
// literal pass knows block comments only.
#pragma once

// The line comment pass: refuseLineComments, then rewriteLineComments.
void convertLineComments();
// Reports what the pass refuses and, unless problems are collected, plans the rewriting of
// the rest; changes nothing.
void refuseLineComments();
// Rewrites the comments by the plan of the text as it is, made first when there is none.
void rewriteLineComments();
void wrapQuotedStrings();
