import type { Tone } from './tone';

export interface ControlItem {
  title: string;
  status: string;
  tone?: Tone;
  description?: string;
}

export interface PageFocus {
  title: string;
  items: readonly ControlItem[];
}

const FOCUS_TITLE = '本页重点';

function focus(items: ControlItem[]): PageFocus {
  return { title: FOCUS_TITLE, items };
}

/** The three items each page shows at its top, keyed by page kind. */
export const PAGE_FOCUS = {
  networks: focus([
    { title: '可接入广告源', status: '可用', tone: 'good', description: '查看每个广告源支持的格式、币种和收益数据。' },
    { title: '所需授权信息', status: '待确认', tone: 'warning', description: '接入前确认账号、密钥或合作方编号是否齐全。' },
    { title: '可投放位置', status: '已列出', description: '确认广告源能服务哪些广告位和应用。' },
  ]),
  report: focus([
    { title: '报表内容', status: '可调整', tone: 'good', description: '选择汇总方式和要查看的指标。' },
    { title: '常用配置', status: '可复用', description: '保存常看的报表，下次直接打开。' },
    { title: '导出前检查', status: '需确认', tone: 'warning', description: '导出前确认字段、行数和缺失项。' },
  ]),
  accounts: focus([
    { title: '授权状态', status: '需检查', tone: 'warning', description: '确认广告源账号是否已经授权。' },
    { title: '账号归属', status: '已关联', tone: 'good', description: '查看外部账号属于哪个商户或平台。' },
    { title: '收益数据', status: '可拉取', description: '确认账号是否能拉取广告位和收益数据。' },
  ]),
  adUnits: focus([
    { title: '广告位信息', status: '已填写', description: '确认名称、应用包名、站点域名和所属账号。' },
    { title: '展示形式', status: '已选择', tone: 'good', description: '确认广告格式和系统平台。' },
    { title: '启用条件', status: '需审核', tone: 'warning', description: '审核通过并启用后才能正式承接投放。' },
  ]),
  downline: focus([
    { title: '下游收益', status: '已汇总', description: '查看当前代理和下游伙伴的收益明细。' },
    { title: '分成金额', status: '已计算', tone: 'good', description: '总收入、平台留存、伙伴分成和净额放在一起核对。' },
    { title: '提现影响', status: '待复核', tone: 'warning', description: '确认下游结算会怎样影响可提现余额。' },
  ]),
  agentRelations: focus([
    { title: '代理层级', status: '已保护', tone: 'good', description: '代理只能查看自己负责的下游伙伴。' },
    { title: '关系变更', status: '需审批', tone: 'warning', description: '更换上级、调整下游或修改分成前需要确认。' },
    { title: '数据边界', status: '已限制', description: '同级代理和平台留存不会出现在代理视角里。' },
  ]),
  commissionRules: focus([
    { title: '分成比例', status: '已计算', tone: 'good', description: '商户净额、代理分成和平台留存一起核对。' },
    { title: '影响金额', status: '需复核', tone: 'warning', description: '规则变更前先看对结算和提现的影响。' },
    { title: '生效记录', status: '已保留', description: '保留生效时间、审批人和历史值，便于解释旧账单。' },
  ]),
  settlements: focus([
    { title: '结算状态', status: '草稿', tone: 'warning', description: '核对明细时始终显示当前结算单状态。' },
    { title: '收款明细', status: '按视角展示', description: '商户只看自己的收款明细，平台可看完整上下文。' },
    { title: '关账记录', status: '可导出', tone: 'good', description: '金额、周期、明细和出账时间集中供财务复核。' },
  ]),
  reconcile: focus([
    { title: '预估与实收', status: '已对比', description: '把预估收益、实际结算和上期数据放在一起看。' },
    { title: '差异复核', status: '待处理', tone: 'warning', description: '突出比例、毛利和实收费用的异常变化。' },
    { title: '调整记录', status: '待确认', description: '页面围绕结算调整组织，而不是只看原始表格。' },
  ]),
  alerts: focus([
    { title: '预警规则', status: '已启用', tone: 'good', description: '检查指标、阈值、时间窗口和通知方式。' },
    { title: '检查结果', status: '可手动检查', description: '查看已检查、已触发、已跳过和失败数量。' },
    { title: '通知方式', status: '需确认', tone: 'warning', description: '在规则旁边确认预警会发到哪里。' },
  ]),
  creatives: focus([
    { title: '素材信息', status: '草稿', description: '提交审核前确认素材类型和素材地址。' },
    { title: '审核状态', status: '排队中', tone: 'warning', description: '审核状态决定素材能否再次提交。' },
    { title: '可投放状态', status: '需通过', description: '审核通过的素材可用于活动和广告创建。' },
  ]),
  prepay: focus([
    { title: '可用余额', status: '已显示', tone: 'good', description: '充值时展示币种、可用金额和累计消耗。' },
    { title: '充值记录', status: '可新增', description: '记录充值前确认金额和币种。' },
    { title: '消耗提醒', status: '需关注', tone: 'warning', description: '余额不足影响投放前给出提醒。' },
  ]),
  mediation: focus([
    { title: '参与排序的广告源', status: '已排序', tone: 'good', description: '查看当前广告位会优先请求哪些广告源。' },
    { title: '收益表现', status: '已计算', description: '根据 eCPM、填充率和得分判断排序。' },
    { title: '最低收益要求', status: '需确认', tone: 'warning', description: '调整底价前确认广告位和广告源列表。' },
  ]),
  openApi: focus([
    { title: '外部系统访问', status: '可用', tone: 'good', description: '查看密钥、可用权限、过期时间和停用操作。' },
    { title: '系统通知地址', status: '已启用', description: '确认外部系统接收哪些事件通知。' },
    { title: '投递记录', status: '可查看', tone: 'warning', description: '查看通知是否成功发送到外部系统。' },
  ]),
  aiCopilot: focus([
    { title: '可用建议', status: '5 类', tone: 'good', description: '支持收益解释、付款预测、广告源推荐、异常发现和广告位优化。' },
    { title: '人工确认', status: '必须', tone: 'warning', description: 'AI 只生成建议，投放、付款和设置变更仍需人工确认。' },
    { title: '数据范围', status: '已限制', description: '建议只使用当前角色可查看的数据。' },
  ]),
  auditTrail: focus([
    { title: '重要操作', status: '已记录', tone: 'good', description: '集中查看付款、授权、通知、代理关系、分成和 AI 确认操作。' },
    { title: '导出记录', status: '可准备', tone: 'warning', description: '财务和平台管理员可导出处理记录。' },
    { title: '失败记录', status: '已保留', description: '失败通知、失败付款和被拒绝建议仍可查询。' },
  ]),
  yield: focus([
    { title: '优化建议', status: '已生成', tone: 'good', description: '根据收益、填充率和 CPM 生成可复核建议。' },
    { title: '预估影响', status: '需复核', tone: 'warning', description: '先看预估提升，再决定是否调整。' },
    { title: '审批状态', status: '需确认', description: '建议通过审批后才能变成排序或活动变更。' },
  ]),
} as const satisfies Record<string, PageFocus>;

export type PageFocusKind = keyof typeof PAGE_FOCUS;
