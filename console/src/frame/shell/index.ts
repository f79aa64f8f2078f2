export { AppShell, type AppShellProps, type AvatarMenuItem, type IdentityApi, type ShellAuth, type UserRecord } from './AppShell';
export { ConsoleFrame, createIdentityApi, APP_NAME, PRODUCT_ID, type ConsoleFrameProps } from './ConsoleFrame';
