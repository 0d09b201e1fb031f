-- The example database listed on a first start.
PRAGMA page_size = 4096;
PRAGMA encoding = 'UTF-8';
PRAGMA application_id = 3291;
PRAGMA journal_mode = WAL;

BEGIN;
CREATE TABLE Customers (
  CustomerId INTEGER PRIMARY KEY,
  Name TEXT NOT NULL,
  City TEXT,
  Email TEXT,
  Notes TEXT
);
CREATE TABLE Products (
  ProductId INTEGER PRIMARY KEY,
  Name TEXT NOT NULL,
  Category TEXT,
  Price REAL NOT NULL
);
CREATE TABLE Orders (
  OrderId INTEGER PRIMARY KEY,
  CustomerId INTEGER NOT NULL REFERENCES Customers (CustomerId),
  OrderDate TEXT NOT NULL,
  ShipCity TEXT,
  Total REAL NOT NULL DEFAULT 0
);
CREATE TABLE OrderItems (
  OrderItemId INTEGER PRIMARY KEY,
  OrderId INTEGER NOT NULL REFERENCES Orders (OrderId),
  ProductId INTEGER NOT NULL REFERENCES Products (ProductId),
  Quantity INTEGER NOT NULL,
  UnitPrice REAL NOT NULL
);
CREATE INDEX idxOrderItemsOrder ON OrderItems (OrderId);

-- Keeps an order's total in step with its items.
CREATE TRIGGER trgOrderItemsTotal AFTER INSERT ON OrderItems
BEGIN
  UPDATE Orders SET Total = round(Total + NEW.Quantity * NEW.UnitPrice, 2) WHERE OrderId = NEW.OrderId;
END;

CREATE VIEW CustomerOrderTotals AS
  SELECT c.CustomerId, c.Name, count(o.OrderId) AS OrderCount, round(coalesce(sum(o.Total), 0), 2) AS Spent
  FROM Customers c LEFT JOIN Orders o ON o.CustomerId = c.CustomerId
  GROUP BY c.CustomerId, c.Name;

WITH
  firsts(i, n) AS (VALUES (0, 'Anna'), (1, 'Ben'), (2, 'Chloé'), (3, 'Dmitri'), (4, 'Eva'), (5, 'Farid'),
                          (6, 'Grace'), (7, 'Hiro'), (8, 'Ines'), (9, 'Jonas')),
  lasts(j, n) AS (VALUES (0, 'Berg'), (1, 'O''Brien'), (2, 'Nakamura'), (3, 'Silva'), (4, 'Keller'), (5, 'Novak')),
  cities(k, n) AS (VALUES (0, 'Lisbon'), (1, 'Oslo'), (2, 'Graz'), (3, 'Porto'), (4, 'Kraków'), (5, 'Leeds'),
                          (6, 'Ghent'))
INSERT INTO Customers (CustomerId, Name, City, Email, Notes)
SELECT 1 + i * 6 + j,
       firsts.n || ' ' || lasts.n,
       CASE WHEN (i + j) % 9 = 4 THEN NULL ELSE (SELECT n FROM cities WHERE k = (i * 6 + j) % 7) END,
       CASE WHEN (i * 6 + j) % 5 = 3 THEN NULL
            ELSE lower(firsts.n) || '.' || lower(replace(lasts.n, '''', '')) || '@example.com' END,
       CASE (i * 6 + j) % 6
         WHEN 0 THEN 'Prefers "express" delivery, weekdays only'
         WHEN 1 THEN 'Invoice to head office, not to the branch'
         WHEN 2 THEN ''
         WHEN 3 THEN 'Said: "call before 10, please"'
         ELSE NULL END
FROM firsts CROSS JOIN lasts;

WITH
  kinds(k, n, c, p) AS (VALUES (0, 'Notebook', 'Paper, office', 3.5), (1, 'Pencil', 'Writing', 0.8),
                               (2, 'Stapler', 'Office', 12.9), (3, 'Ink "Midnight"', 'Writing', 7.25),
                               (4, 'Folder', 'Paper, office', 1.99), (5, 'Desk lamp', NULL, 34.0),
                               (6, 'Ruler', 'Drawing', 2.4), (7, 'Eraser', 'Drawing', 0.6)),
  sizes(s, n, f) AS (VALUES (0, 'small', 1.0), (1, 'medium', 1.4), (2, 'large', 1.9), (3, 'pack of 10', 8.5),
                            (4, 'deluxe', 3.0))
INSERT INTO Products (ProductId, Name, Category, Price)
SELECT 1 + k * 5 + s, kinds.n || ', ' || sizes.n, kinds.c, round(kinds.p * sizes.f, 2)
FROM kinds CROSS JOIN sizes;

WITH RECURSIVE seq(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM seq WHERE x < 150)
INSERT INTO Orders (OrderId, CustomerId, OrderDate, ShipCity)
SELECT x, 1 + (x * 7) % 60, date('2024-01-01', '+' || ((x * 37) % 365) || ' days'),
       CASE WHEN x % 8 = 0 THEN NULL ELSE (SELECT City FROM Customers WHERE CustomerId = 1 + (x * 7) % 60) END
FROM seq;

WITH RECURSIVE seq(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM seq WHERE x < 420)
INSERT INTO OrderItems (OrderItemId, OrderId, ProductId, Quantity, UnitPrice)
SELECT x, 1 + (x * 11) % 150, 1 + (x * 13) % 40, 1 + x % 9,
       (SELECT Price FROM Products WHERE ProductId = 1 + (x * 13) % 40)
FROM seq;
COMMIT;
