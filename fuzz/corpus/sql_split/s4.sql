SELECT /* a;b */ 1;
-- note
SELECT "x;y", [a;b], `c;d` FROM t; SELECT (1;