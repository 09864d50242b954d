-- Empresas as the newer invoicing program leaves it: TraspaDir gains column X.
-- Run after empresas.sql.

ALTER TABLE TraspaDir ADD X int NULL
GO
