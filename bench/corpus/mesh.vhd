-- A mesh of many small cells: each cell holds a 4-bit state and a 1-bit flag
-- computed from its four neighbours, so the dump has thousands of narrow
-- signals, most changing rarely. Run length: the generic CYCLES.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity mesh_cell is
    generic (INIT : natural := 0);
    port (clk : in std_logic; n, s, e, w : in unsigned(3 downto 0);
          q : out unsigned(3 downto 0); flag : out std_logic);
end entity;

architecture rtl of mesh_cell is
    signal state : unsigned(3 downto 0) := to_unsigned(INIT, 4);
    signal f : std_logic := '0';
begin
    q <= state;
    flag <= f;
    process (clk)
    begin
        if rising_edge(clk) then
            state <= (n xor s) + (e and w) + ("000" & f);
            f <= (n(0) and e(1)) or (s(2) xor w(3));
        end if;
    end process;
end architecture;

library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity mesh is
    generic (CYCLES : natural := 1000);
end entity;

architecture sim of mesh is
    constant N : positive := 24;
    type nibbles is array (0 to N * N - 1) of unsigned(3 downto 0);
    signal q : nibbles;
    signal flag : std_logic_vector(0 to N * N - 1);
    signal clk : std_logic := '0';
    signal edge_in : unsigned(3 downto 0) := x"5";
    signal edge_not : unsigned(3 downto 0);
    signal edge_rot : unsigned(3 downto 0);
begin
    edge_not <= not edge_in;
    edge_rot <= edge_in(0) & edge_in(3 downto 1);
    rows : for r in 0 to N - 1 generate
        cols : for c in 0 to N - 1 generate
            signal nn, ss, ee, ww : unsigned(3 downto 0);
        begin
            top : if r = 0 generate nn <= edge_in; end generate;
            inner_n : if r > 0 generate nn <= q((r - 1) * N + c); end generate;
            bottom : if r = N - 1 generate ss <= edge_not; end generate;
            inner_s : if r < N - 1 generate ss <= q((r + 1) * N + c); end generate;
            right : if c = N - 1 generate ee <= edge_in; end generate;
            inner_e : if c < N - 1 generate ee <= q(r * N + c + 1); end generate;
            left : if c = 0 generate ww <= edge_rot; end generate;
            inner_w : if c > 0 generate ww <= q(r * N + c - 1); end generate;
            u : entity work.mesh_cell generic map ((r * 7 + c * 3) mod 16)
                port map (clk, nn, ss, ee, ww, q(r * N + c), flag(r * N + c));
        end generate;
    end generate;

    process
    begin
        for i in 1 to CYCLES loop
            wait for 5 ns;
            clk <= '1';
            wait for 5 ns;
            clk <= '0';
        end loop;
        wait;
    end process;

    process (clk)
    begin
        if rising_edge(clk) then
            edge_in <= edge_in(2 downto 0) & (edge_in(3) xor edge_in(2));
        end if;
    end process;
end architecture;
