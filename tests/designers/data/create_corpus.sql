-- Round-trip corpus of CREATE TABLE statements.
-- Each entry starts with "--@entry <name>". Directives:
--   --@expect exact|false      outcome of reading the table
--   --@table <name>            the table to read (default: the entry name)
--   --@schema <name>           schema of the table ('' = main)
--   --@attach <name>           attach an empty in-memory database under that name (both sides)
--   --@support <sql>           run on both sides before the entry's statements
--   --@accept <sql>            must succeed on both sides (foreign_keys on)
--   --@refuse <sql>            must fail on both sides
--   --@immediate <sql>         must fail at the statement on both sides
--   --@deferred <sql>          must succeed, then fail at COMMIT, on both sides
--   --@same <sql>              must give the same rows on both sides
--   --@message <sql>           must fail with the same message on both sides
-- A --@table name in double quotes is taken exactly, blanks included.
-- The lines up to the next entry are run on the source side only.

--@entry t
--@expect exact
--@accept INSERT INTO t(b) VALUES ('q')
--@accept INSERT INTO t DEFAULT VALUES
--@same SELECT a, b, typeof(b) FROM t
CREATE TABLE t(a INTEGER PRIMARY KEY AUTOINCREMENT, b TEXT NOT NULL DEFAULT 'x');

--@entry users
--@expect exact
--@accept INSERT INTO "users"("id","created_at") VALUES (1, '2021-01-01 10:00:00.000000')
--@refuse INSERT INTO "users"("id") VALUES (2)
--@same SELECT id, email, typeof(email) FROM users
CREATE TABLE "users" ("id" integer PRIMARY KEY AUTOINCREMENT NOT NULL, "email" varchar DEFAULT '' NOT NULL, "created_at" datetime(6) NOT NULL);

--@entry django_admin_log
--@expect exact
--@support CREATE TABLE "auth_user" ("id" integer NOT NULL PRIMARY KEY AUTOINCREMENT, "username" varchar(150) NOT NULL UNIQUE)
--@support INSERT INTO auth_user(id, username) VALUES (1, 'admin')
--@accept INSERT INTO django_admin_log(action_time, object_id, object_repr, action_flag, change_message, user_id) VALUES ('2020', NULL, 'x', 1, '', 1)
--@refuse INSERT INTO django_admin_log(action_time, object_id, object_repr, action_flag, change_message, user_id) VALUES ('2020', NULL, 'x', -1, '', 1)
--@deferred INSERT INTO django_admin_log(action_time, object_id, object_repr, action_flag, change_message, user_id) VALUES ('2020', NULL, 'x', 1, '', 99)
CREATE TABLE "django_admin_log" ("id" integer NOT NULL PRIMARY KEY AUTOINCREMENT, "action_time" datetime NOT NULL, "object_id" text NULL, "object_repr" varchar(200) NOT NULL, "change_message" text NOT NULL, "content_type_id" integer NULL, "action_flag" smallint unsigned NOT NULL CHECK ("action_flag" >= 0), "user_id" integer NOT NULL REFERENCES "auth_user" ("id") DEFERRABLE INITIALLY DEFERRED);
CREATE INDEX "django_admin_log_user_id_c564eba6" ON "django_admin_log" ("user_id");

--@entry User
--@expect exact
--@accept INSERT INTO `User` VALUES (1, 'a')
--@refuse INSERT INTO `User` VALUES (1, 'b')
CREATE TABLE `User` (`uid` INTEGER NOT NULL, `first_name` TEXT, PRIMARY KEY(`uid`));

--@entry kv
--@expect exact
--@accept INSERT INTO kv VALUES ('a', x'01', 1)
--@refuse INSERT INTO kv VALUES (NULL, x'01', 2)
CREATE TABLE kv(k TEXT, v BLOB, ts INT, PRIMARY KEY (k, ts DESC)) WITHOUT ROWID;

--@entry w
--@expect exact
--@accept INSERT INTO w VALUES ('a', 1)
--@refuse INSERT INTO w VALUES ('a', 2)
CREATE TABLE w(a TEXT PRIMARY KEY, b) /* note ) */ WITHOUT ROWID;

--@entry u
--@expect exact
--@accept INSERT INTO u VALUES (1, 'x')
--@accept INSERT INTO u VALUES (1, 'x  ')
--@same SELECT a, b FROM u
CREATE TABLE u(a INT, b TEXT COLLATE NOCASE, CONSTRAINT uq UNIQUE (a, b COLLATE RTRIM) ON CONFLICT REPLACE);

--@entry c1
--@expect exact
--@accept INSERT INTO c1 VALUES (1, 'a')
--@accept INSERT INTO c1 VALUES (2, NULL)
--@accept INSERT INTO c1 VALUES (3, 'a')
--@same SELECT a, b FROM c1 ORDER BY a
CREATE TABLE c1(a INTEGER PRIMARY KEY DESC ON CONFLICT ROLLBACK, b TEXT NOT NULL ON CONFLICT IGNORE UNIQUE ON CONFLICT REPLACE);

--@entry ck
--@expect exact
--@accept INSERT INTO ck VALUES ('a', 'b', 5)
--@refuse INSERT INTO ck VALUES (')', 'b', 5)
--@refuse INSERT INTO ck VALUES ('a', 'x--y', 5)
--@refuse INSERT INTO ck VALUES ('a', 'b', 11)
CREATE TABLE ck(a TEXT CHECK (a <> ')' /* ) */), b TEXT CHECK (b NOT LIKE '%--%'), c INT, CHECK (c BETWEEN -1 AND 10));

--@entry lc
--@expect exact
--@accept INSERT INTO lc VALUES (1, 'n')
--@same SELECT id, note FROM lc
CREATE TABLE lc(
  id INTEGER, -- the key, (really)
  note TEXT -- trailing )
);

--@entry ty
--@expect exact
--@accept INSERT INTO ty VALUES ('007', '007', '007', '007', '007', '007')
--@same SELECT typeof(a), a, typeof(b), b, typeof(c), typeof(d), typeof(e), typeof(f) FROM ty
CREATE TABLE ty(a UNSIGNED BIG INT, b LONG VARCHAR, c DOUBLE PRECISION, d VARYING CHARACTER(255), e DECIMAL(10, 2), f NATIVE CHARACTER (70));

--@entry df
--@expect exact
--@accept INSERT INTO df DEFAULT VALUES
--@same SELECT typeof(a), a, typeof(b), typeof(c), c, typeof(d), d, typeof(e), typeof(f), f, typeof(g), g, typeof(h), hex(h), typeof(i), i, typeof(j), j, typeof(k), typeof(l), l, typeof(m), m FROM df
CREATE TABLE df(a TEXT DEFAULT '', b DEFAULT CURRENT_TIMESTAMP, c INT DEFAULT -1, d REAL DEFAULT -1.5e3, e DEFAULT (datetime('now','localtime')), f DEFAULT 'it''s', g DEFAULT '12', h BLOB DEFAULT x'00FF', i DEFAULT (1 + 2), j DEFAULT 'a  b', k DEFAULT NULL, l BOOLEAN DEFAULT TRUE, m DEFAULT 'NULL');

--@entry ord
--@expect exact
--@support CREATE TABLE customer(id INTEGER PRIMARY KEY)
--@support CREATE TABLE item(sku TEXT, owner INT, PRIMARY KEY (sku, owner))
--@support INSERT INTO customer VALUES (1)
--@support INSERT INTO item VALUES ('s', 1)
--@accept INSERT INTO ord VALUES (1, 1, 's')
--@immediate INSERT INTO ord VALUES (2, 7, NULL)
--@deferred INSERT INTO ord VALUES (3, 1, 'zz')
CREATE TABLE ord(id INTEGER PRIMARY KEY, cust INT, sku TEXT, CONSTRAINT fk_c FOREIGN KEY (cust) REFERENCES customer(id) ON UPDATE CASCADE ON DELETE SET NULL, FOREIGN KEY (sku, cust) REFERENCES item(sku, owner) ON DELETE RESTRICT DEFERRABLE INITIALLY DEFERRED);

--@entry fd1
--@expect exact
--@support CREATE TABLE p(id INTEGER PRIMARY KEY)
--@immediate INSERT INTO fd1 VALUES (5)
CREATE TABLE fd1(a INT, FOREIGN KEY (a) REFERENCES p(id) DEFERRABLE);

--@entry fd2
--@expect exact
--@support CREATE TABLE p(id INTEGER PRIMARY KEY)
--@immediate INSERT INTO fd2 VALUES (5)
CREATE TABLE fd2(a INT, FOREIGN KEY (a) REFERENCES p(id) DEFERRABLE INITIALLY IMMEDIATE);

--@entry fd3
--@expect exact
--@support CREATE TABLE p(id INTEGER PRIMARY KEY)
--@immediate INSERT INTO fd3 VALUES (5)
CREATE TABLE fd3(a INT, FOREIGN KEY (a) REFERENCES p(id) NOT DEFERRABLE INITIALLY DEFERRED);

--@entry book
--@expect exact
--@support CREATE TABLE author(id INTEGER PRIMARY KEY)
--@support INSERT INTO author VALUES (1)
--@accept INSERT INTO book VALUES (1, 1)
--@immediate INSERT INTO book VALUES (2, 2)
CREATE TABLE book(id INTEGER PRIMARY KEY, author_id INT REFERENCES author ON DELETE CASCADE MATCH SIMPLE);

--@entry rv
--@expect false
--@support CREATE TABLE p(id INTEGER PRIMARY KEY)
CREATE TABLE rv(a INT, FOREIGN KEY (a) REFERENCES p);

--@entry co
--@expect exact
--@accept INSERT INTO co VALUES ('A', 'b')
--@refuse INSERT INTO co VALUES ('A', NULL)
CREATE TABLE co(a TEXT COLLATE nocase, b TEXT COLLATE RTRIM NOT NULL);

--@entry Order Details
--@expect exact
--@accept INSERT INTO "Order Details" VALUES (1, 2.5, 3, 'hi', 's', 'f')
--@same SELECT * FROM "Order Details"
CREATE TABLE "Order Details"("Order ID" INT, "Unit.Price" REAL, [Qty] INT, "say ""hi""" TEXT, "select" TEXT, "1st" TEXT);

--@entry my.table
--@expect exact
--@accept INSERT INTO "my.table" VALUES ('x')
CREATE TABLE "my.table"("a.b" TEXT);

--@entry nt
--@expect exact
--@accept INSERT INTO nt VALUES (1, 5)
--@refuse INSERT INTO nt VALUES (NULL, 5)
--@refuse INSERT INTO nt VALUES (1, 0)
--@refuse INSERT INTO nt VALUES (1, 100)
CREATE TABLE nt(a CONSTRAINT nn NOT NULL, b INT CONSTRAINT pos CHECK (b > 0), CONSTRAINT lim CHECK (b < 100));

--@entry Mixed
--@expect exact
--@accept INSERT INTO Mixed VALUES (1, 'a')
--@refuse INSERT INTO Mixed VALUES (1, 'b')
create   table   Mixed ( A int   primary   key , B varchar ( 20 ) );

--@entry aux.t
--@expect exact
--@attach aux
--@table t
--@schema aux
--@support CREATE TABLE main.t(y, z)
--@accept INSERT INTO aux.t VALUES (1)
CREATE TABLE aux.t(x);

--@entry tt
--@expect exact
--@schema temp
--@accept INSERT INTO temp.tt VALUES (1, 2)
CREATE TEMP TABLE tt(a INT, b TEXT);

--@entry t3
--@expect exact
--@support CREATE TABLE log(x, y)
--@accept INSERT INTO t3 VALUES (1, 'b', 'o')
--@accept UPDATE t3 SET a = 2 WHERE a = 1
--@refuse INSERT INTO t3 VALUES (3, 'B', 'o')
--@same SELECT * FROM log
CREATE TABLE t3(a, b, "order");
CREATE UNIQUE INDEX ix ON t3(a COLLATE NOCASE DESC, b) WHERE a > 0 AND b <> 'x  y';
CREATE INDEX "my idx" ON t3("order");
CREATE INDEX ie ON t3(lower(b), a DESC);
CREATE UNIQUE INDEX iu ON t3(lower(b));
CREATE TRIGGER "tr one" AFTER UPDATE OF a, "order" ON t3 WHEN new.a > 0 BEGIN INSERT INTO log VALUES ('a -- b', 'x  y'); END;

--@entry fts
--@expect exact
--@table ft
CREATE VIRTUAL TABLE ft USING fts5(title, "body text", tag UNINDEXED);

--@entry rt
--@expect exact
CREATE VIRTUAL TABLE rt USING rtree(id, minX, maxX);

--@entry ftok
--@expect false
CREATE VIRTUAL TABLE ftok USING fts5(a, tokenize = 'porter ascii');

--@entry gc
--@expect false
CREATE TABLE gc(a INT, c INT GENERATED ALWAYS AS (a + 1) STORED, d AS (a * 2));

--@entry st
--@expect false
CREATE TABLE st(a INT) STRICT;

--@entry fkb
--@expect exact
--@support CREATE TABLE p(" id" INTEGER PRIMARY KEY)
--@support INSERT INTO p VALUES (1)
--@accept INSERT INTO fkb VALUES (1)
--@immediate INSERT INTO fkb VALUES (2)
CREATE TABLE fkb(" a" INT, FOREIGN KEY (" a") REFERENCES p(" id"));

--@entry tu
--@expect exact
--@support CREATE TABLE log(x)
--@accept INSERT INTO tu VALUES (1, 1)
--@accept UPDATE tu SET " a" = 2
--@accept UPDATE tu SET a = 3
--@same SELECT * FROM log
CREATE TABLE tu(" a" INT, a INT);
CREATE TRIGGER tu_t AFTER UPDATE OF " a" ON tu BEGIN INSERT INTO log VALUES (new." a"); END;

--@entry ipa
--@expect exact
--@accept INSERT INTO ipa VALUES (1, 2)
--@refuse INSERT INTO ipa VALUES (1, 3)
--@accept INSERT INTO ipa VALUES (2, 2)
CREATE TABLE ipa("(a)" INT, a INT);
CREATE UNIQUE INDEX ipa_u ON ipa("(a)");

--@entry tb
--@expect exact
--@support CREATE TABLE log(x)
--@accept INSERT INTO tb VALUES (1)
--@accept UPDATE tb SET "begin" = 2
--@same SELECT * FROM log
CREATE TABLE tb("begin" INT);
CREATE TRIGGER tb_t AFTER UPDATE ON tb WHEN new.begin = 2 BEGIN INSERT INTO log VALUES (new.begin); END;

--@entry ttr
--@expect exact
--@support CREATE TABLE log(x)
--@accept INSERT INTO ttr VALUES (1)
--@same SELECT * FROM log
CREATE TABLE ttr(a INT);
CREATE TEMP TRIGGER ttr_t AFTER INSERT ON ttr BEGIN INSERT INTO log VALUES (new.a); END;

--@entry ttr_aux
--@expect exact
--@attach aux
--@table t
--@schema aux
--@support CREATE TABLE log(x)
--@accept INSERT INTO aux.t VALUES (1)
--@same SELECT * FROM log
CREATE TABLE aux.t(a INT);
CREATE TEMP TRIGGER t_aux AFTER INSERT ON aux.t BEGIN INSERT INTO log VALUES (new.a); END;

--@entry cn
--@expect exact
--@message INSERT INTO cn VALUES (0, 1)
--@message INSERT INTO cn VALUES (1, 0)
--@refuse INSERT INTO cn VALUES (1, NULL)
CREATE TABLE cn(a INT CONSTRAINT pos CHECK (a > 0), b INT CONSTRAINT nn NOT NULL CHECK (b > 0));

--@entry cn_late
--@expect false
CREATE TABLE cn_late(c INT CHECK (c > 0) CONSTRAINT late NOT NULL);

--@entry cn_two
--@expect false
CREATE TABLE cn_two(c INT CONSTRAINT one NOT NULL CONSTRAINT two CHECK (c > 0));

--@entry padded
--@expect exact
--@table " padded "
--@support CREATE TABLE log(x)
--@accept INSERT INTO " padded " VALUES (1)
--@same SELECT * FROM log
CREATE TABLE " padded "(a);
CREATE TRIGGER "tr " AFTER INSERT ON " padded " BEGIN INSERT INTO log VALUES (new.a); END;

--@entry upk
--@expect exact
--@accept INSERT INTO upk VALUES ('a', 1)
--@refuse INSERT INTO upk VALUES ('a', 2)
--@same SELECT typeof(id), id, rowid FROM upk
CREATE TABLE upk(id PRIMARY KEY, v);

--@entry dm
--@expect exact
--@accept INSERT INTO dm DEFAULT VALUES
--@same SELECT a, typeof(a), b, typeof(b) FROM dm
CREATE TABLE dm(a DEFAULT - 3, b DEFAULT + 2.5);

--@entry qt
--@expect exact
--@accept INSERT INTO qt VALUES ('1', '1', '1')
--@same SELECT typeof(a), typeof(b), typeof(c), rowid FROM qt
CREATE TABLE qt(a "INTEGER" PRIMARY KEY, b 'text', c "my type");

--@entry qt_size
--@expect false
CREATE TABLE qt_size(a "VARCHAR"(10));

--@entry sq
--@expect exact
--@accept INSERT INTO sq VALUES (1)
CREATE TABLE 'sq'(a);

--@entry pai
--@expect exact
--@accept INSERT INTO pai(b) VALUES (1)
--@accept DELETE FROM pai
--@accept INSERT INTO pai(b) VALUES (2)
--@same SELECT a, b FROM pai
CREATE TABLE pai(a INTEGER, b, PRIMARY KEY(a AUTOINCREMENT));
